// The raster per line: storing converted planes, halftoning, the dot span
// handed to the formatter, and the borderless scaled rows.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "models/model.h"

namespace qv::imaging::raster_lines_test {
namespace {

using A = Halftone_Algorithm;

std::unique_ptr<Raster> Black_Raster(uint32_t render, uint32_t print, A algorithm, Print_Quality quality,
                                     uint32_t last_start_column = 4800) {
  return std::make_unique<Raster>(model(ModelId::kd), Inkset::Black, render * 8, print * 8, last_start_column,
                                  render, print, false, render * 8, algorithm, Document_Type::PHOTO,
                                  Media_Type::Plain_paper, quality);
}

struct Store_Case {
  const char* name;
  uint32_t last_start, start, count;
  int planes_given;     // leading non-null plane rows
  int result;
  uint32_t copied;      // bytes per plane
  int planes_copied;
};

TEST(RasterStorePlanes, CopiesWithinTheRowAndRefusesOutsideIt) {
  const uint32_t width = 600 * 8;
  const Store_Case cases[] = {
      {"whole row", width, 0, width, 4, kStorePlanesStored, width, 4},
      {"runs past the end", width, width - 10, 100, 4, kStorePlanesStored, 10, 4},
      {"stops at the first absent row", width, 5, 20, 2, kStorePlanesStored, 20, 2},
      {"at the last start column", 4000, 4000, 5, 4, kStorePlanesStored, 5, 4},
      {"past the last start column", 4000, 4001, 5, 4, kStorePlanesRefused, 0, 0},
      {"at the end of the row", width, width, 100, 4, kStorePlanesRefused, 0, 0},
      {"far past the row", 0xFFFFFFFF, width + 7, 100, 4, kStorePlanesRefused, 0, 0},
      {"first row absent", width, 0, 10, 0, kStorePlanesMissingPlane, 0, 0},
      {"more rows than planes", width, 0, 8, 7, kStorePlanesStored, 8, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // CMYK at 600/1200: four input planes.
    Raster r(model(ModelId::kd), Inkset::CMYK, width, 9600, c.last_start, 600, 1200, false, width,
             A::Quality_Diffusion_Algorithm, Document_Type::PHOTO, Media_Type::Plain_paper,
             Print_Quality::Presentation);
    ASSERT_EQ(r.Plane_Count(), 4);
    std::vector<std::vector<uint8_t>> rows(7, std::vector<uint8_t>(width, 0));
    std::vector<const uint8_t*> given(7, nullptr);
    for (int k = 0; k < c.planes_given; ++k) {
      std::fill(rows[k].begin(), rows[k].end(), static_cast<uint8_t>(10 + k));
      given[k] = rows[k].data();
    }
    EXPECT_EQ(r.Store_Planes(c.start, c.count, std::span<const uint8_t* const>(given.data(), 7)), c.result);
    for (int k = 0; k < 4; ++k) {
      const uint8_t* plane = r.Input_Plane(k);
      for (uint32_t x = 0; x < width; ++x) {
        const bool inside = k < c.planes_copied && x >= c.start && x < c.start + c.copied;
        ASSERT_EQ(plane[x], inside ? 10 + k : 0) << "plane " << k << " column " << x;
      }
    }
  }
}

// First and end byte of the dots over every row of a line, from the bytes.
std::pair<uint16_t, uint16_t> Span_Of(const uint8_t* line, const Raster& r) {
  int first = -1, last = -1;
  for (int b = 0; b < r.Row_Bytes(); ++b)
    for (int p = 0; p < r.Plane_Count(); ++p)
      if (line[p * r.Row_Bytes() + b]) {
        if (first < 0) first = b;
        last = b;
      }
  if (first < 0) return {0, 0};
  return {static_cast<uint16_t>(first), static_cast<uint16_t>(last + 1)};
}

TEST(RasterHalftoneRow, SpanCoversExactlyTheBytesWithDots) {
  auto r = Black_Raster(300, 300, A::Bayer_Matrix_Algorithm, Print_Quality::Draft);
  std::vector<uint8_t> row(2400, 0);
  std::fill(row.begin() + 100, row.begin() + 108, 255);  // bytes 12 and 13
  std::fill(row.begin() + 2000, row.begin() + 2001, 255);  // byte 250
  ASSERT_EQ(r->Store_Planes(0, 2400, row.data()), kStorePlanesStored);
  const uint8_t* line = nullptr;
  ASSERT_EQ(r->Halftone_Row(&line, 7), kHalftoneRowDone);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(r->First_Byte(), 12);
  EXPECT_EQ(r->End_Byte(), 251);
  EXPECT_EQ(line[12], 0x0F);  // pixels 100..103 are the last four of byte 12
  EXPECT_EQ(line[13], 0xF0);
  EXPECT_TRUE(r->Output_Column_Has_Dots(250));
  EXPECT_FALSE(r->Output_Column_Has_Dots(249));
  EXPECT_TRUE(r->Input_Column_Has_Ink(2000));
  EXPECT_FALSE(r->Input_Column_Has_Ink(2001));
}

TEST(RasterHalftoneRow, LineWithoutDotsGetsAnEmptySpanNotThePreviousOne) {
  auto r = Black_Raster(300, 300, A::Bayer_Matrix_Algorithm, Print_Quality::Draft);
  std::vector<uint8_t> ink(2400, 200), blank(2400, 0);
  const uint8_t* line = nullptr;
  r->Store_Planes(0, 2400, ink.data());
  r->Halftone_Row(&line, 0);
  EXPECT_LT(r->First_Byte(), r->End_Byte());
  // The same row halftoned again with its ink gone, as a second output line
  // of one source row would be without a Clear_Lines in between.
  r->Store_Planes(0, 2400, blank.data());
  r->Halftone_Row(&line, 1);
  EXPECT_EQ(r->First_Byte(), 0);
  EXPECT_EQ(r->End_Byte(), 0);
}

TEST(RasterHalftoneRow, ClearLinesEmptiesRowsAndSpan) {
  auto r = Black_Raster(600, 600, A::Quality_Diffusion_Algorithm, Print_Quality::Normal);
  std::vector<uint8_t> ink(4800, 255);
  const uint8_t* line = nullptr;
  r->Store_Planes(0, 4800, ink.data());
  r->Halftone_Row(&line, 1);
  EXPECT_EQ(r->First_Byte(), 0);
  EXPECT_EQ(r->End_Byte(), 600);
  r->Clear_Lines();
  EXPECT_EQ(r->First_Byte(), 0);
  EXPECT_EQ(r->End_Byte(), 0);
  EXPECT_FALSE(r->Input_Column_Has_Ink(0));
  for (uint32_t b = 0; b < r->Row_Bytes(); ++b) ASSERT_FALSE(r->Output_Column_Has_Dots(b));
}

// Each quality row of a black page: spans that match the bytes, only row 0
// written, and a dot count near the ink put in.
TEST(RasterHalftoneRow, BlackPageAtEveryQuality) {
  struct Quality_Row {
    Print_Quality quality;
    uint32_t render, print;
    uint32_t mode;
  };
  const Quality_Row rows[] = {{Print_Quality::Draft, 300, 300, 6},
                              {Print_Quality::Normal, 600, 600, 0},
                              {Print_Quality::Presentation, 600, 1200, 3},
                              {Print_Quality::Best, 600, 2400, 5}};
  for (const auto& q : rows) {
    SCOPED_TRACE(static_cast<int>(q.quality));
    auto r = Black_Raster(q.render, q.print, A::Automatic_Algorithm, q.quality);
    ASSERT_EQ(r->Print_Mode(), q.mode);
    const uint32_t width = q.render * 8;
    uint64_t ink = 0, dots = 0;
    for (uint32_t y = 0; y < 64; ++y) {
      // A ramp with blank margins that move from line to line, and a blank line.
      std::vector<uint8_t> row(width, 0);
      if (y != 10)
        for (uint32_t x = 40 + y; x < width - 3 * y - 1; ++x) row[x] = static_cast<uint8_t>((x * 255) / width);
      ASSERT_EQ(r->Store_Planes(0, width, row.data()), kStorePlanesStored);
      for (uint8_t v : row) ink += v;
      const uint8_t* line = nullptr;
      ASSERT_EQ(r->Halftone_Row(&line, y), kHalftoneRowDone);
      const auto span = Span_Of(line, *r);
      ASSERT_EQ(r->First_Byte(), span.first) << y;
      ASSERT_EQ(r->End_Byte(), span.second) << y;
      for (int p = 1; p < r->Plane_Count(); ++p)
        for (int b = 0; b < r->Row_Bytes(); ++b) ASSERT_EQ(line[p * r->Row_Bytes() + b], 0);
      for (int b = 0; b < r->Row_Bytes(); ++b) dots += static_cast<uint64_t>(__builtin_popcount(line[b]));
      if (y == 10) {
        EXPECT_EQ(r->End_Byte(), 0);
      }
      r->Clear_Lines();
    }
    // A dot is worth 4080 units; each sub-dot of each pass adds v << shift
    // (the matrix fires in proportion to v / 255).
    const Halftone_Module& m = *r->Module();
    const double per_ink = m.Algorithm() == A::Bayer_Matrix_Algorithm
                               ? 1.0 / 255.0
                               : m.Dots_Per_Pixel() * (1 << m.Black_Shift()) * (m.Two_Pass() ? 2 : 1) / 4080.0;
    const double expected = static_cast<double>(ink) * per_ink;
    EXPECT_NEAR(static_cast<double>(dots), expected, expected * 0.05);
  }
}

TEST(RasterHalftoneRow, ColourLineSpanCoversEveryRow) {
  // CMYK at Normal on plain paper for graphics: kind 11, seven rows, of which
  // the large-dot rows stay blank. Only yellow has ink near the right edge.
  Raster r(model(ModelId::kd), Inkset::CMYK, 4800, 4800, 4800, 600, 600, false, 4800,
           A::Quality_Diffusion_Algorithm, Document_Type::GRAPHIC, Media_Type::Plain_paper, Print_Quality::Normal);
  ASSERT_EQ(r.Print_Mode(), 11u);
  ASSERT_EQ(r.Plane_Count(), 7);
  std::vector<uint8_t> c(4800, 0), m(4800, 0), y(4800, 0), k(4800, 0);
  std::fill(c.begin() + 800, c.begin() + 900, 255);
  std::fill(y.begin() + 4000, y.begin() + 4400, 255);
  ASSERT_EQ(r.Store_Planes(0, 4800, c.data(), m.data(), y.data(), k.data()), kStorePlanesStored);
  const uint8_t* line = nullptr;
  ASSERT_EQ(r.Halftone_Row(&line, 3), kHalftoneRowDone);
  const auto span = Span_Of(line, r);
  EXPECT_EQ(r.First_Byte(), span.first);
  EXPECT_EQ(r.End_Byte(), span.second);
  EXPECT_EQ(r.First_Byte(), 100);
  EXPECT_EQ(r.End_Byte(), 550);
  for (int row : {1, 3, 5})
    for (int b = 0; b < r.Row_Bytes(); ++b) ASSERT_EQ(line[row * r.Row_Bytes() + b], 0) << row;
}

TEST(RasterScaledRow, StretchesMapsAndSendsBlankLinesAsOneByte) {
  // Borderless 600 dpi: image 4800 wide, scaled row 4896, 47 lines each side.
  Raster r(model(ModelId::kd), Inkset::Black, 4800, 4896, 4800, 600, 600, true, 4896, A::Bayer_Matrix_Algorithm,
           Document_Type::PHOTO, Media_Type::Plain_paper, Print_Quality::Normal);
  r.Set_Scaling(47, 47, 47, 47, 4800, 6600, 4896);
  EXPECT_EQ(r.Scaler().Column_Period(), 51u);
  EXPECT_EQ(r.Scaler().Line_Period(), 70u);

  const uint8_t* line = nullptr;
  uint16_t first = 9, end = 9;
  uint32_t out = 0;
  bool repeat = true;
  ASSERT_EQ(r.Halftone_Scaled_Row(&line, &first, &end, 69, &out, &repeat, true), kHalftoneRowDone);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(out, 69u);
  EXPECT_TRUE(repeat);

  // Full ink over the last 51 input columns lands on the last 52 scaled columns.
  std::vector<uint8_t> row(4800, 0);
  std::fill(row.begin() + 4749, row.end(), 255);
  r.Store_Planes(0, 4800, row.data());
  ASSERT_EQ(r.Halftone_Scaled_Row(&line, &first, &end, 70, &out, &repeat, true), kHalftoneRowDone);
  EXPECT_EQ(out, 71u);
  EXPECT_FALSE(repeat);
  EXPECT_EQ(first, (4749 + 4749 / 51) / 8);
  EXPECT_EQ(end, (4894 + 7) / 8);
  // Without mapping the caller's line is used and the repeat flag is left alone.
  repeat = true;
  ASSERT_EQ(r.Halftone_Scaled_Row(&line, &first, &end, 500, &out, &repeat, false), kHalftoneRowDone);
  EXPECT_EQ(out, 500u);
  EXPECT_TRUE(repeat);

  // A raster with borders has no scaled rows.
  auto bordered = Black_Raster(600, 600, A::Bayer_Matrix_Algorithm, Print_Quality::Normal);
  EXPECT_EQ(bordered->Halftone_Scaled_Row(&line, &first, &end, 1, &out, &repeat, true), kHalftoneRowNoBuffer);
}

}  // namespace
}  // namespace qv::imaging::raster_lines_test
