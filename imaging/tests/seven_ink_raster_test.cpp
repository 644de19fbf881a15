// The seven-ink raster: the halftone mode, dot kind and layout of every page
// kind, the pages it refuses, its allocation failures (by their texts, and
// through a page start that must fail cleanly), and its line work: the
// plane store, the dot span of each line, and a clear that keeps the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>

#include "halftone7/seven_ink_raster.h"
#include "support/core_harness.h"
#include "support/color_test_support.h"

namespace {

// Size of the nothrow array allocation this test binary refuses while set.
std::size_t gRefusedArray = 0;

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (gRefusedArray != 0 && size == gRefusedArray) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace qv::imaging {
namespace {

constexpr uint32_t kDraft = 0, kNormal = 1, kPresentation = 2, kBest = 3;
constexpr uint32_t kPhoto = 0, kGraphic = 1, kBusiness = 2;
constexpr uint32_t kPlain = 0, kGlossy = 2;
constexpr uint32_t kBlack = 0, kSeven = 2;

struct Lengths {
  uint32_t input, output;
};
// 8-inch lines at the quality rows (render x and print x).
constexpr Lengths kLengths[] = {{2400, 2400}, {4800, 4800}, {4800, 9600}, {9600, 19200}};

Seven_Ink_Raster make(uint32_t ink, uint32_t quality, uint32_t media = kPlain, uint32_t doc = kPhoto,
                      uint32_t algorithm = 0) {
  const Lengths l = kLengths[quality];
  return Seven_Ink_Raster(ink, l.input, l.output, l.input, algorithm, doc, media, quality);
}

TEST(SevenInkRaster, ChoosesModeDotKindAndLayout) {
  struct Case {
    uint32_t ink, quality, media, doc;
    uint32_t mode;
    int32_t kind;
    uint16_t planes, rowBytes;
  };
  const Case kCases[] = {
      {kSeven, kDraft, kPlain, kPhoto, 0, 0, 7, 300},         {kSeven, kDraft, kGlossy, kBusiness, 0, 0, 7, 300},
      {kSeven, kNormal, kPlain, kPhoto, 2, 1, 7, 600},        {kSeven, kNormal, kPlain, kGraphic, 1, 1, 7, 600},
      {kSeven, kNormal, kPlain, kBusiness, 1, 1, 7, 600},     {kSeven, kNormal, kGlossy, kPhoto, 3, 1, 13, 600},
      {kSeven, kNormal, 5, kGraphic, 3, 1, 13, 600},          {kSeven, kPresentation, kPlain, kPhoto, 5, 2, 7, 1200},
      {kSeven, kPresentation, kPlain, kGraphic, 4, 2, 7, 1200}, {kSeven, kPresentation, kGlossy, kPhoto, 6, 3, 7, 1200},
      {kSeven, kBest, kPlain, kBusiness, 9, 6, 7, 2400},      {kSeven, kBest, kGlossy, kPhoto, 10, 7, 7, 2400},
      {kBlack, kDraft, kGlossy, kPhoto, 11, 0, 1, 300},       {kBlack, kNormal, kPlain, kPhoto, 13, 1, 1, 600},
      {kBlack, kNormal, kPlain, kGraphic, 12, 1, 1, 600},     {kBlack, kNormal, kGlossy, kPhoto, 12, 1, 1, 600},
      {kBlack, kPresentation, kPlain, kBusiness, 14, 2, 1, 1200}, {kBlack, kPresentation, kGlossy, kPhoto, 15, 3, 1, 1200},
      {kBlack, kBest, kPlain, kPhoto, 18, 6, 1, 2400},        {kBlack, kBest, kGlossy, kGraphic, 19, 7, 1, 2400},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "ink " << c.ink << " quality " << c.quality << " media " << c.media << " doc "
                                    << c.doc);
    const Seven_Ink_Raster r = make(c.ink, c.quality, c.media, c.doc);
    ASSERT_NE(r.Module(), nullptr);
    EXPECT_EQ(r.Module()->Halftone_Mode(), c.mode);
    EXPECT_EQ(r.Module()->Dot_Kind(), c.kind);
    EXPECT_EQ(r.Module()->Width(), static_cast<int16_t>(kLengths[c.quality].input));
    EXPECT_EQ(r.Plane_Count(), c.planes);
    EXPECT_EQ(r.Row_Bytes(), c.rowBytes);
    EXPECT_EQ(r.Module()->Row_Stride(), c.rowBytes);  // the module's rows are the raster's
    for (size_t i = 0; i < c.planes; ++i) EXPECT_EQ(r.Plane_Offset(i), i * c.rowBytes);
    EXPECT_EQ(r.Ink_Set(), static_cast<Inkset>(c.ink));
    EXPECT_EQ(r.First_Byte() | r.End_Byte(), 0);
  }
}

TEST(SevenInkRaster, NormalisesTheAlgorithm) {
  struct Case {
    uint32_t quality, algorithm;
    int32_t module;
  };
  const Case kCases[] = {{kNormal, 4, 0}, {kDraft, 9, 0}, {kNormal, 1, 1}, {kDraft, 2, 2},
                         {kNormal, 3, 3}, {kPresentation, 2, 0}, {kBest, 3, 0}, {kBest, 1, 1}};
  for (const Case& c : kCases) {
    const Seven_Ink_Raster r = make(kSeven, c.quality, kPlain, kPhoto, c.algorithm);
    EXPECT_EQ(r.Module()->Algorithm(), c.module) << c.quality << " " << c.algorithm;
  }
}

TEST(SevenInkRaster, RoundsTheOutputLengthToSixteenDots) {
  const Seven_Ink_Raster r(kSeven, 2400, 2401, 2400, 0, kPhoto, kPlain, kDraft);
  EXPECT_EQ(r.Output_Length(), 2416);
  EXPECT_EQ(r.Row_Bytes(), 302);
  const Seven_Ink_Raster same(kSeven, 2400, 2400, 2400, 0, kPhoto, kPlain, kDraft);
  EXPECT_EQ(same.Output_Length(), 2400);
}

TEST(SevenInkRaster, RefusesPagesNoModeServes) {
  struct Case {
    const char* name;
    uint32_t ink, quality, media, doc;
    const char* text;
  };
  const Case kCases[] = {
      {"six planes", 1, kNormal, kPlain, kPhoto, "Raster: no halftone mode for ink configuration 1."},
      {"no planes", 3, kNormal, kPlain, kPhoto, "Raster: no halftone mode for ink configuration 3."},
      {"unknown ink", 4, kDraft, kPlain, kPhoto, "Raster: no halftone mode for ink configuration 4."},
      {"quality 4", kSeven, 4, kPlain, kPhoto, "Raster: no halftone mode for quality 4."},
      {"document type 3", kSeven, kPresentation, kPlain, 3, "Raster: no halftone mode for document type 3."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      Seven_Ink_Raster r(c.ink, 4800, 4800, 4800, 0, c.doc, c.media, c.quality);
      ADD_FAILURE() << "built";
    } catch (const Raster_Failure& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // The document type only chooses among seven-ink plain modes.
  EXPECT_EQ(Seven_Ink_Raster(kBlack, 4800, 4800, 4800, 0, 3, kPlain, kNormal).Module()->Halftone_Mode(), 12u);
  EXPECT_EQ(Seven_Ink_Raster(kSeven, 4800, 4800, 4800, 0, 3, kGlossy, kNormal).Module()->Halftone_Mode(), 3u);
}

TEST(SevenInkRaster, AllocationFailuresThrowTheirTexts) {
  struct Case {
    const char* name;
    uint32_t quality, media;
    size_t refused;
    const char* text;
  };
  const Case kCases[] = {
      {"input planes", kDraft, kPlain, 7 * 2400, "Raster failed."},
      {"output rows", kDraft, kPlain, 7 * 300, "Raster failed."},
      {"thirteen input planes", kNormal, kGlossy, 13 * 4800, "Raster failed data_byte alloc 2."},
      {"thirteen output rows", kNormal, kGlossy, 13 * 600, "Raster failed data_bit alloc 2."},
      {"the error lines", kDraft, kPlain, (2400 + 2) * sizeof(Seven_Ink_Cells), "Raster: Halftone_Module setup failure."},
      {"the merged rows", kDraft, kPlain, 3 * 2400 + 1, "Raster: Halftone_Module setup failure."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    gRefusedArray = c.refused;
    try {
      const Seven_Ink_Raster r = make(kSeven, c.quality, c.media);
      ADD_FAILURE() << "built";
    } catch (const Raster_Failure& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    gRefusedArray = 0;
  }
}

TEST(SevenInkRaster, StoresPlanesUpToTheRightEdge) {
  Seven_Ink_Raster r(kSeven, 64, 64, 40, 0, kPhoto, kPlain, kNormal);
  const std::vector<uint8_t> ink(100, 9);
  EXPECT_EQ(r.Store_Planes(41, 4, ink.data()), kStorePlanesRefused);
  EXPECT_EQ(r.Store_Planes(0, 4, nullptr), kStorePlanesMissingPlane);
  const uint8_t* planes[7] = {ink.data(), ink.data(), ink.data(), ink.data(), ink.data(), ink.data(), ink.data()};
  EXPECT_EQ(r.Store_Planes(40, 100, std::span<const uint8_t* const>(planes)), kStorePlanesStored);
  for (size_t p = 0; p < 7; ++p) {
    const uint8_t* plane = r.Input() + p * 64;
    EXPECT_EQ(std::count(plane, plane + 64, 9), 24) << p;  // cut at the line's end
  }
}

// The span of each line is its own; the clear empties the input and the
// span but keeps the rows, which a merge pass adds to.
TEST(SevenInkRaster, SpansClearAndMerge) {
  for (KernelPath path : {KernelPath::Reference, KernelPath::Fast}) {
    Seven_Ink_Raster r(kSeven, 256, 512, 256, 0, kPhoto, kPlain, kBest, path);  // mode 9
    ASSERT_EQ(r.Module()->Halftone_Mode(), 9u);
    const std::vector<uint8_t> ink(48, 255);
    const uint8_t* line = nullptr;
    ASSERT_EQ(r.Store_Planes(100, 48, ink.data(), ink.data()), kStorePlanesStored);
    ASSERT_EQ(r.Halftone_Row(&line, 2), kHalftoneRowDone);
    ASSERT_EQ(line, r.Output());
    // Dots only where the ink is: dots 200..295.
    EXPECT_GE(r.First_Byte(), 200 / 8);
    EXPECT_LE(r.End_Byte(), 296 / 8);
    EXPECT_LT(r.First_Byte(), r.End_Byte());
    const uint16_t first = r.First_Byte();
    const std::vector<uint8_t> even(r.Output(), r.Output() + 7 * r.Row_Bytes());
    r.Clear_Lines();
    EXPECT_EQ(r.First_Byte() | r.End_Byte(), 0);
    EXPECT_TRUE(std::all_of(r.Input(), r.Input() + 7 * 256, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(even.begin(), even.end(), r.Output()));
    // Line 3 pairs with 2: a blank input still carries line 2's dots.
    r.Halftone_Row(&line, 3);
    EXPECT_TRUE(std::equal(even.begin(), even.end(), r.Output()));
    EXPECT_EQ(r.First_Byte(), first);
    // Line 4 clears: a blank line has no span.
    r.Clear_Lines();
    r.Halftone_Row(&line, 4);
    EXPECT_EQ(r.First_Byte() | r.End_Byte(), 0);
  }
}

// A line's span is exactly the columns from the first to the last that
// hold a dot in any row: ink in one plane at the line's ends, on either
// side of an eight-column boundary, alone or across the line, and in the
// thirteen rows of the glossy Normal mode.
TEST(SevenInkRaster, SpanIsTheFirstToTheLastColumnWithADot) {
  struct Ink {
    uint32_t quality, media;
    size_t plane;
    uint32_t first, count;
  };
  const Ink cases[] = {{kBest, kPlain, 0, 0, 1},     {kBest, kPlain, 6, 255, 1},   {kBest, kPlain, 3, 31, 2},
                       {kBest, kPlain, 1, 32, 1},    {kBest, kPlain, 5, 3, 61},    {kBest, kPlain, 2, 0, 256},
                       {kNormal, kGlossy, 4, 63, 2}, {kNormal, kGlossy, 6, 200, 9}, {kNormal, kPlain, 0, 127, 1}};
  for (const Ink& c : cases) {
    SCOPED_TRACE(::testing::Message() << "plane " << c.plane << " pixels " << c.first << " + " << c.count);
    // Rows as long as the mode's: two dots a pixel at Best, one at Normal.
    Seven_Ink_Raster r(kSeven, 256, c.quality == kBest ? 512 : 256, 256, 0, kPhoto, c.media, c.quality,
                       KernelPath::Reference);
    ASSERT_EQ(r.Row_Bytes(), r.Module()->Row_Stride());
    std::vector<std::vector<uint8_t>> planes(7, std::vector<uint8_t>(c.count, 0));
    planes[c.plane].assign(c.count, 255);
    const uint8_t* rows[7];
    for (size_t p = 0; p < 7; ++p) rows[p] = planes[p].data();
    ASSERT_EQ(r.Store_Planes(c.first, c.count, std::span<const uint8_t* const>(rows, 7)), kStorePlanesStored);
    const uint8_t* line = nullptr;
    ASSERT_EQ(r.Halftone_Row(&line, 0), kHalftoneRowDone);
    size_t first = r.Row_Bytes(), end = 0;
    for (size_t p = 0; p < r.Plane_Count(); ++p)
      for (size_t b = 0; b < r.Row_Bytes(); ++b)
        if (line[r.Plane_Offset(p) + b] != 0) {
          first = std::min(first, b);
          end = std::max(end, b + 1);
        }
    ASSERT_LT(first, end) << "the ink printed no dot";
    EXPECT_EQ(r.First_Byte(), first);
    EXPECT_EQ(r.End_Byte(), end);
  }
}

}  // namespace
}  // namespace qv::imaging

namespace qv::testing {
namespace {

// A page whose raster cannot be built fails its start cleanly: the
// formatter's page is closed again, nothing is sent, the job goes on.
TEST(SevenInkRasterPages, FailedRasterFailsThePageStart) {
  struct Case {
    const char* name;
    DWORD inkset;
    size_t refused;
  };
  const Case kCases[] = {{"six planes", 1, 0}, {"no planes", 3, 0}, {"no memory", 2, 7 * 4800}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CoreHarness<FamilyB> h(ColorDataKind::Good, ModelId::rh);
    const std::string path = imaging::testing::Color_Data_Path("rh", 1);
    h.path.fill(0);
    std::copy(path.begin(), path.end(), h.path.begin());
    h.b.dwInkset = c.inkset;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.setPage();
    gRefusedArray = c.refused;
    EXPECT_EQ(h.startPage(), 0);
    gRefusedArray = 0;
    EXPECT_EQ(h.sendRows(0, 4800, 2, 0, 0, 0), 0);
    EXPECT_TRUE(h.fmt.callsOf(FcKind::OutputStrip).empty());
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartPage).size(), h.fmt.callsOf(FcKind::EndPage).size());
    EXPECT_EQ(h.endJob(), 1);
    EXPECT_TRUE(h.fmt.orderErrors.empty()) << h.fmt.orderErrors.front();
  }
}

}  // namespace
}  // namespace qv::testing
