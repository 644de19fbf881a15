// Pages with bands through the real colour conversion and raster: which
// output lines reach the formatter, with which spans, and the page's ink.
#include <gtest/gtest.h>

#include <bit>

#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/core_harness.h"

namespace qv::testing::job_pages_test {
namespace {

using imaging::Print_Job;

template <class F>
const imaging::Raster* rasterOf(CoreHarness<F>& h) {
  return static_cast<Print_Job*>(h.b.pJob)->Current_Page()->Current_Raster();
}

// After a successful page start: let the stand-in copy every strip and count
// its bits, each row into its own counter (blank rows add nothing).
template <class F>
void recordStrips(CoreHarness<F>& h, std::vector<int> planeOfRow = {}) {
  const imaging::Raster* raster = rasterOf(h);
  ASSERT_NE(raster, nullptr);
  h.fmt.layout = LineLayout{raster->Plane_Count(), raster->Row_Bytes(), std::move(planeOfRow)};
}

// Every strip: a non-empty span with dots at both of its ends, and nothing
// outside it in any row.
void expectExactSpans(const RecordingFormatter& fmt, bool blankStripsAllowed) {
  const LineLayout& l = *fmt.layout;
  for (const FcCall* c : fmt.callsOf(FcKind::OutputStrip)) {
    SCOPED_TRACE("line " + std::to_string(c->line));
    ASSERT_LT(c->first, c->end);
    ASSERT_LE(c->end, l.rowBytes);
    bool dotsAtFirst = false, dotsAtLast = false, anyDots = false;
    for (DWORD row = 0; row < l.rows; ++row)
      for (DWORD b = 0; b < l.rowBytes; ++b) {
        const BYTE v = c->lineBytes[size_t{row} * l.rowBytes + b];
        if (b < c->first || b >= c->end) {
          EXPECT_EQ(v, 0) << "row " << row << " byte " << b;
        }
        if (v && b == c->first) dotsAtFirst = true;
        if (v && b + 1 == c->end) dotsAtLast = true;
        anyDots |= v != 0;
      }
    if (blankStripsAllowed && !anyDots) {
      EXPECT_EQ(c->first, 0u);
      EXPECT_EQ(c->end, 1u);
      continue;
    }
    EXPECT_TRUE(dotsAtFirst && dotsAtLast) << "span " << c->first << ".." << c->end;
  }
}

std::vector<DWORD> stripLines(const RecordingFormatter& fmt) {
  std::vector<DWORD> lines;
  for (const FcCall* c : fmt.callsOf(FcKind::OutputStrip)) lines.push_back(c->line);
  return lines;
}

DWORD setBits(const RecordingFormatter& fmt) {
  DWORD n = 0;
  for (const FcCall* c : fmt.callsOf(FcKind::OutputStrip))
    for (BYTE v : c->lineBytes) n += std::popcount(static_cast<unsigned>(v));
  return n;
}

struct QualityCase {
  const char* name;
  DWORD qualityCode;
  DWORD renderDpi;
  bool twoLinesPerRow;
};
const QualityCase kQualities[] = {{"Draft", kQualityDraft, 300, false},
                                  {"Normal", kQualityNormal, 600, false},
                                  {"Presentation", kQualityPresentation, 600, true},
                                  {"Best", kQualityBest, 600, true}};

template <class F>
class BlackPages : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(BlackPages, Families);

TYPED_TEST(BlackPages, EveryQualityEmitsTheRightLinesWithExactSpansAndCountsTheInk) {
  for (const auto& q : kQualities) {
    SCOPED_TRACE(q.name);
    CoreHarness<TypeParam> h;
    // Family B renders Best at 1200 in model rj; its lines follow the same rule.
    const DWORD dpi = !TypeParam::kIsA && q.qualityCode == kQualityBest ? 1200 : q.renderDpi;
    h.setPage(dpi);
    h.b.dwQuality = q.qualityCode;
    h.b.dwInkset = kInkBlack;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    ASSERT_EQ(h.startPage(), 1);
    recordStrips(h);
    // Rows 0-3 black, 4-5 white (no lines), 6-9 black, as two bands.
    ASSERT_EQ(h.sendRows(0, 200, 4, 0, 0, 0), 1);
    ASSERT_EQ(h.sendRows(4, 200, 2, 255, 255, 255), 1);
    ASSERT_EQ(h.sendRows(6, 200, 4, 0, 0, 0), 1);
    ASSERT_EQ(h.endPage(), 1);
    ASSERT_EQ(h.endJob(), 1);

    std::vector<DWORD> want;
    for (DWORD r : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 9u}) {
      if (q.twoLinesPerRow && dpi < 1200) {
        want.push_back(2 * r);
        want.push_back(2 * r + 1);
      } else {
        want.push_back(r);
      }
    }
    EXPECT_EQ(stripLines(h.fmt), want);
    expectExactSpans(h.fmt, false);
    EXPECT_TRUE(h.fmt.orderErrors.empty()) << h.fmt.orderErrors.front();
    EXPECT_GT(setBits(h.fmt), 0u);
    EXPECT_EQ(h.b.dwInkBlack, setBits(h.fmt));
    EXPECT_EQ(h.output.bytes, h.fmt.written) << "strips reach the caller in order, unchanged";
    for (const FcCall* c : h.fmt.callsOf(FcKind::OutputStrip))
      EXPECT_LE(c->end, (200 * (h.fmt.layout->rowBytes * 8) / (8 * dpi) + 7) / 8 + 1) << "ink beyond the band";
  }
}

TYPED_TEST(BlackPages, BandsAboveTheLastRowAreRefusedAndTheLastRowMayRepeat) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  recordStrips(h);
  ASSERT_EQ(h.sendRows(10, 64, 3, 0, 0, 0), 1);  // rows 10..12
  void* const image = h.b.pBandImage;
  ASSERT_NE(image, nullptr);
  const size_t strips = h.fmt.callsOf(FcKind::OutputStrip).size();
  EXPECT_EQ(h.sendRows(11, 64, 1, 0, 0, 0), 0) << "above the last row handled";
  EXPECT_EQ(h.fmt.callsOf(FcKind::OutputStrip).size(), strips) << "no row of a refused band is processed";
  EXPECT_EQ(static_cast<Print_Job*>(h.b.pJob)->Current_State(), Print_Job::Band_Sent);
  EXPECT_EQ(h.sendRows(12, 64, 1, 0, 0, 0), 1) << "starting on the last row handled";
  EXPECT_EQ(stripLines(h.fmt), (std::vector<DWORD>{10, 11, 12, 12}));
  EXPECT_EQ(h.b.pBandImage, image) << "later bands of a page reuse the band image";
  EXPECT_EQ(h.sendRows(13, 64, 0, 0, 0, 0), 0) << "a band without rows";
  EXPECT_EQ(h.endPage(), 1);
}

TYPED_TEST(BlackPages, BandsOfEveryRowLengthAndOffset) {
  struct Case {
    DWORD x, length;
  };
  const Case kCases[] = {{0, 1}, {0, 7}, {3, 9}, {100, 333}, {4700, 100}, {0, 4800}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.x) + "+" + std::to_string(c.length));
    CoreHarness<TypeParam> h;
    h.setPage();
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    ASSERT_EQ(h.startPage(), 1);
    recordStrips(h);
    h.b.dwBandX = c.x;
    EXPECT_EQ(h.sendRows(0, c.length, 2, 0, 0, 0), 1);
    expectExactSpans(h.fmt, false);
    for (const FcCall* s : h.fmt.callsOf(FcKind::OutputStrip)) {
      EXPECT_GE(s->first, c.x / 8);
      EXPECT_LE(s->end, std::min<DWORD>((c.x + c.length + 7) / 8 + 1, h.fmt.layout->rowBytes));
    }
    EXPECT_EQ(h.endPage(), 1);
  }
}

TEST(ColourPages, CmyPageCountsEachInkInItsOwnCounter) {
  CoreHarness<FamilyA> h;
  h.setPage();
  h.b.dwInkset = kInkCMY;
  h.b.dwDocumentType = 1;  // GRAPHIC
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  const imaging::Raster* raster = rasterOf(h);
  ASSERT_NE(raster, nullptr);
  // Normal on plain paper with a non-photo CMY page: small and large dot rows per ink.
  ASSERT_EQ(raster->Plane_Count(), 6);
  recordStrips(h, {0, 0, 1, 1, 2, 2});
  ASSERT_EQ(h.sendRows(0, 300, 4, 0, 0, 0), 1);
  ASSERT_EQ(h.endPage(), 1);
  EXPECT_EQ(stripLines(h.fmt), (std::vector<DWORD>{0, 1, 2, 3}));
  expectExactSpans(h.fmt, false);
  const auto usage = h.fmt.callsOf(FcKind::GetInkUsage);
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_GT(h.b.dwInkCyan, 0u);
  EXPECT_GT(h.b.dwInkMagenta, 0u);
  EXPECT_GT(h.b.dwInkYellow, 0u);
  EXPECT_EQ(h.b.dwInkCyan + h.b.dwInkMagenta + h.b.dwInkYellow, setBits(h.fmt));
  EXPECT_EQ(h.b.dwInkBlack, 0u);
}

TEST(BorderlessPages, RowsMapThroughTheScalerAndRepeatedLinesAreIdentical) {
  CoreHarness<FamilyA> h;
  h.setPage();
  h.b.bBorderless = 1;
  h.b.dwRightMargin = 5100;
  h.b.dwBottomMargin = 6600;  // 3300 units: 6600 render lines, period 70
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  recordStrips(h);
  ASSERT_EQ(h.sendRows(0, 200, 72, 0, 0, 0), 1);
  ASSERT_EQ(h.sendRows(72, 200, 8, 255, 255, 255), 1);
  ASSERT_EQ(h.endPage(), 1);

  std::vector<DWORD> want;
  for (DWORD line = 0; line <= 80; ++line) want.push_back(line);  // row 69 doubled into 70
  EXPECT_EQ(stripLines(h.fmt), want);
  const auto strips = h.fmt.callsOf(FcKind::OutputStrip);
  ASSERT_EQ(strips.size(), 81u);
  EXPECT_EQ(strips[69]->lineBytes, strips[70]->lineBytes);
  EXPECT_EQ(strips[69]->first, strips[70]->first);
  // White rows still go to the formatter, as one-byte blank strips.
  for (size_t i = 74; i < strips.size(); ++i) {
    EXPECT_EQ(strips[i]->first, 0u);
    EXPECT_EQ(strips[i]->end, 1u);
  }
  expectExactSpans(h.fmt, true);
  EXPECT_TRUE(h.fmt.orderErrors.empty());
}

TEST(BorderlessPages, TwoLinesPerRowRepeatTheMappedLine) {
  CoreHarness<FamilyA> h;
  h.setPage();
  h.b.dwQuality = kQualityPresentation;
  h.b.bBorderless = 1;
  h.b.dwRightMargin = 5100;
  h.b.dwBottomMargin = 6600;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  recordStrips(h);
  ASSERT_EQ(h.sendRows(0, 200, 40, 0, 0, 0), 1);
  ASSERT_EQ(h.endPage(), 1);
  // Lines 2r and 2r+1 go through the scaler: line 69 repeats as 70, so 80 lines make 81 strips.
  const std::vector<DWORD> lines = stripLines(h.fmt);
  ASSERT_EQ(lines.size(), 81u);
  for (DWORD i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], i);
  EXPECT_TRUE(h.fmt.orderErrors.empty());
  expectExactSpans(h.fmt, true);
}

}  // namespace
}  // namespace qv::testing::job_pages_test
