// Pages of model rh through the core's exports with its generated colour
// data: every quality, medium, document type and ink configuration reaches
// the formatter in the seven-ink layout, with the output lines of each
// quality, spans that fit the dots, and the merged odd lines of the pairing
// modes. And IPCmark_frame, the family-B call for the product-return step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "job/page.h"
#include "job/print_job.h"
#include "halftone7/seven_ink_raster.h"
#include "support/color_test_support.h"
#include "support/core_harness.h"

namespace qv::testing::seven_ink_pages_test {
namespace {

struct Quality {
  const char* name;
  DWORD code;
  DWORD renderDpi;
  DWORD linesPerRow;  // output lines per input row
  DWORD rowBytes;
};
const Quality kQualities[] = {{"Draft", kQualityDraft, 300, 1, 300},
                             {"Normal", kQualityNormal, 600, 1, 600},
                             {"Presentation", kQualityPresentation, 600, 2, 1200},
                             {"Best", kQualityBest, 1200, 1, 2400}};
constexpr DWORD kRows = 4;
constexpr DWORD kWhiteLeft = 64;  // pixels of paper white before the ink

void useGeneratedColourData(CoreHarness<FamilyB>& h) {
  const std::string path = imaging::testing::Color_Data_Path("rh", 1);
  ASSERT_LT(path.size(), h.path.size());
  h.path.fill(0);
  std::copy(path.begin(), path.end(), h.path.begin());
}

// Rows of a blue-grey with a white margin, so every ink has some work.
BYTE sendInkedRows(CoreHarness<FamilyB>& h, DWORD width) {
  h.pixels.assign(size_t{width} * kRows * 3, 255);
  for (DWORD y = 0; y < kRows; ++y)
    for (DWORD x = kWhiteLeft; x < width; ++x) {
      BYTE* p = h.pixels.data() + (size_t{y} * width + x) * 3;
      p[0] = static_cast<BYTE>(60 + x % 97);
      p[1] = static_cast<BYTE>(110 + y * 20);
      p[2] = 170;
    }
  h.b.pBandData = h.pixels.data();
  h.b.dwBandHeight = kRows;
  h.b.dwBandLength = width;
  h.b.dwBandRowBytes = width * 3;
  h.b.dwBandY = 0;
  return h.sendImage();
}

bool rowsHoldDotsOnlyInSpan(const FcCall& c, DWORD rows, DWORD rowBytes) {
  bool atFirst = false, atLast = false;
  for (DWORD r = 0; r < rows; ++r)
    for (DWORD b = 0; b < rowBytes; ++b) {
      const BYTE v = c.lineBytes[size_t{r} * rowBytes + b];
      if (v == 0) continue;
      if (b < c.first || b >= c.end) return false;
      atFirst |= b == c.first;
      atLast |= b + 1 == c.end;
    }
  return atFirst && atLast;
}

TEST(SevenInkPages, EveryPageKindReachesTheFormatter) {
  for (const Quality& q : kQualities)
    for (DWORD media : {kMediaPlain, kMediaGlossy})
      for (DWORD documentType : {0u, 1u, 2u})
        for (DWORD inkset : {kInkBlack, kInkCMYK}) {
          SCOPED_TRACE(::testing::Message() << q.name << " media " << media << " document " << documentType
                                          << " inkset " << inkset);
          CoreHarness<FamilyB> h(ColorDataKind::Good, ModelId::rh);
          useGeneratedColourData(h);
          h.b.dwQuality = q.code;
          h.b.dwInkset = inkset;
          h.b.dwDocumentType = documentType;
          ASSERT_EQ(h.createPrinter(), 1);
          ASSERT_EQ(h.createJob(), 1);
          h.setPage(q.renderDpi);
          h.b.dwMediaType = media;
          ASSERT_EQ(h.startPage(), 1);
          const auto* raster = static_cast<imaging::Print_Job*>(h.b.pJob)->Current_Page()->Current_Page_Raster();
          ASSERT_NE(raster, nullptr);
          const DWORD rows = raster->Plane_Count();
          EXPECT_EQ(rows, inkset == kInkBlack ? 1u : (q.code == kQualityNormal && media != kMediaPlain) ? 13u : 7u);
          EXPECT_EQ(raster->Row_Bytes(), q.rowBytes);
          h.fmt.layout = LineLayout{rows, q.rowBytes, std::vector<int>(rows, -1)};

          ASSERT_EQ(sendInkedRows(h, 8 * q.renderDpi), 1);
          const auto strips = h.fmt.callsOf(FcKind::OutputStrip);
          ASSERT_EQ(strips.size(), kRows * q.linesPerRow);  // every line of these rows has dots
          for (size_t i = 0; i < strips.size(); ++i) {
            EXPECT_EQ(strips[i]->line, i);
            EXPECT_TRUE(rowsHoldDotsOnlyInSpan(*strips[i], rows, q.rowBytes)) << "line " << i;
            EXPECT_GE(strips[i]->first, kWhiteLeft * q.rowBytes / (8 * q.renderDpi));
          }
          // The pairing modes send each odd line with its even partner's dots.
          const bool pairs = q.code == kQualityPresentation && media == kMediaPlain;
          for (size_t i = 1; pairs && i < strips.size(); i += 2) {
            const auto& even = strips[i - 1]->lineBytes;
            const auto& odd = strips[i]->lineBytes;
            for (size_t b = 0; b < even.size(); ++b) ASSERT_EQ(odd[b] & even[b], even[b]) << "line " << i;
          }
          EXPECT_EQ(h.endPage(), 1);
          EXPECT_EQ(h.endJob(), 1);
          EXPECT_TRUE(h.fmt.orderErrors.empty()) << h.fmt.orderErrors.front();
        }
}

TEST(SevenInkPages, MarkFrameAsksTheFormatterForItsProductReturnStep) {
  CoreHarness<FamilyB> h(ColorDataKind::Good, ModelId::rh);
  useGeneratedColourData(h);
  EXPECT_EQ(imaging::IPCmark_frame(&h.b), 0);  // no printer yet
  EXPECT_EQ(imaging::IPCmark_frame(nullptr), 0);
  EXPECT_TRUE(h.fmt.calls.empty());

  ASSERT_EQ(h.createPrinter(), 1);
  EXPECT_EQ(imaging::IPCmark_frame(&h.b), 1);
  ASSERT_EQ(h.fmt.calls.size(), 1u);
  EXPECT_EQ(h.fmt.calls[0].kind, FcKind::ProductReturns);
  EXPECT_TRUE(h.fmt.written.empty());
  EXPECT_TRUE(h.output.bytes.empty());

  // Inside a job it changes nothing the job goes on with.
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(imaging::IPCmark_frame(&h.b), 1);
  EXPECT_EQ(h.fmt.callsOf(FcKind::ProductReturns).size(), 2u);
  EXPECT_EQ(h.endJob(), 1);

  h.destroyPrinter();
  EXPECT_EQ(imaging::IPCmark_frame(&h.b), 0);
  EXPECT_EQ(h.fmt.callsOf(FcKind::ProductReturns).size(), 2u);
}

}  // namespace
}  // namespace qv::testing::seven_ink_pages_test
