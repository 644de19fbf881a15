// The swath planner through the exports, with the swaths captured: hand-over
// one swath late, blank pages and gaps, the envelope switch, composite black,
// the black-only mask and the ink fold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "support/capturing_writer.h"
#include "support/line_stride.h"
#include "support/test_record.h"

namespace qv::formatter {
namespace {

using testing::Capture;
using testing::CaptureScope;

const ModelDescriptor& kf() { return model(ModelId::kf); }

struct Page : ::testing::Test {
  Capture capture;
  CaptureScope scope{capture};
  DVDATAREC r = testing::fourPlaneRecord(320);
  DWORD stride = 0;
  int planes = 4;
  void TearDown() override {
    if (r.hFormatterJob) FCEndDoc(kf(), &r);
  }
  void start() {
    ASSERT_EQ(startDocWith(kf(), &r, testing::makeCapturingWriter), 1);
    ASSERT_EQ(FCStartPage(kf(), &r), 1);
    stride = static_cast<DWORD>((r.wSwathWidth + 7) / 8) * (r.bQuality == 2 ? 2 : 1);
  }
  // One line with the given planes filled over bytes [4, 12).
  void line(DWORD y, std::initializer_list<int> filled, BYTE value = 0xFF) {
    std::vector<BYTE> bytes(stride * planes, 0);
    for (int p : filled)
      for (DWORD b = 4; b < 12; ++b) bytes[p * stride + b] = value;
    ASSERT_EQ(FCOutputStrip(kf(), &r, bytes.data(), y, 4, 12), 1) << y;
  }
  SwathPlanner* planner() const { return static_cast<FormatterJob*>(r.hFormatterJob)->Document(); }
};

TEST_F(Page, EachSwathIsWrittenWithTheNextOnesPositionAndTheLastAtPageEnd) {
  start();
  for (DWORD y = 0; y < 300; ++y) line(y, {0});
  const size_t beforeEnd = capture.swaths.size();
  FCEndPage(kf(), &r);
  ASSERT_GE(capture.swaths.size(), 3u);
  EXPECT_GT(capture.swaths.size(), beforeEnd);  // the page end drains and writes the waiting swath
  for (size_t i = 0; i + 1 < capture.swaths.size(); ++i) {
    const SwathDescriptor& a = capture.swaths[i].descriptor;
    const SwathDescriptor& b = capture.swaths[i + 1].descriptor;
    EXPECT_EQ(a.wNextStart, b.wStart);
    EXPECT_EQ(a.wNextEnd, b.wEnd);
    EXPECT_EQ(a.dwNextDirection, b.dwDirection);
    EXPECT_EQ(a.dwNextPen, b.dwPen);
  }
  const SwathDescriptor& last = capture.swaths.back().descriptor;
  EXPECT_EQ(last.wNextStart, last.wStart);
  EXPECT_EQ(last.wNextEnd, last.wEnd);
  EXPECT_EQ(last.dwAdvanceAfter, 0u);
  EXPECT_EQ(last.dwNextPen, last.dwPen);
  EXPECT_EQ(last.dwNextDirection, last.dwDirection == 1 ? 2u : 1u);
  EXPECT_EQ(capture.endPages, 1);
}

TEST_F(Page, TheFirstSwathWaitsForTheSecond) {
  start();
  DWORD y = 0;
  for (; capture.swaths.empty() && y < 2000; ++y) line(y, {2});
  ASSERT_FALSE(capture.swaths.empty());
  // By the time the first swath was written, a second had been assembled.
  EXPECT_EQ(capture.swaths.size(), 1u);
  EXPECT_GT(y, 64u);
}

TEST_F(Page, ABlankPageWritesNoSwathButEndsThePage) {
  start();
  FCEndPage(kf(), &r);
  EXPECT_TRUE(capture.swaths.empty());
  EXPECT_EQ(capture.endPages, 1);
}

TEST_F(Page, ALongGapIsCrossedWithoutStoringItsLines) {
  start();
  line(0, {3});
  line(5000, {3});
  EXPECT_LT(planner()->LinesStored(), 1000u);
  EXPECT_EQ(planner()->LastLine(), 5000);
  FCEndPage(kf(), &r);
  // The advance across the gap is in whole rows of four lines, plus the steps.
  DWORD total = 0;
  for (const auto& s : capture.swaths) total += s.descriptor.dwAdvanceBefore + s.descriptor.dwAdvanceAfter;
  EXPECT_GE(total, 2u * 4800);
}

// The gap after the drain is advanced over in whole groups of four lines; only
// the remainder is fed line by line, so five gap lengths in a row store the
// same lines again after four.
TEST(PlannerGap, AdvancesInGroupsOfFourLines) {
  std::vector<DWORD> stored;
  for (DWORD gap = 5000; gap < 5005; ++gap) {
    Capture capture;
    CaptureScope scope(capture);
    DVDATAREC r = {};
    r.wSwathWidth = 320;
    r.bQuality = 2;
    r.bColorPlanes = 4;
    r.bBitsPerPixel = 1;
    r.bVerticalAdj = r.bHorizontalAdj = 7;
    ASSERT_EQ(startDocWith(kf(), &r, testing::makeCapturingWriter), 1);
    ASSERT_EQ(FCStartPage(kf(), &r), 1);
    std::vector<BYTE> bytes(80 * 4, 0);
    bytes[3 * 80 + 5] = 0xFF;
    ASSERT_EQ(FCOutputStrip(kf(), &r, bytes.data(), 0, 5, 6), 1);
    ASSERT_EQ(FCOutputStrip(kf(), &r, bytes.data(), gap, 5, 6), 1);
    stored.push_back(static_cast<FormatterJob*>(r.hFormatterJob)->Document()->LinesStored());
    FCEndDoc(kf(), &r);
  }
  EXPECT_EQ(stored[4], stored[0]);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(stored[i], stored[0] + i) << i;
}

TEST_F(Page, AShortGapIsFedLineByLine) {
  start();
  line(0, {3});
  line(40, {3});
  EXPECT_EQ(planner()->LinesStored(), 41u);
}

TEST_F(Page, EnvelopesPrintBlackWithTheColourPen) {
  r.bMediaSize = 11;
  start();
  EXPECT_EQ(capture.pages.at(0).dwPrintMode, 11u);
  for (DWORD y = 0; y < 200; ++y) line(y, {3});
  FCEndPage(kf(), &r);
  ASSERT_FALSE(capture.swaths.empty());
  for (const auto& s : capture.swaths) EXPECT_EQ(s.descriptor.dwPen, static_cast<DWORD>(kPenColour));
  DWORD usage[kInkUsageCounters];
  FCGetInkUsage(kf(), &r, usage);
  // Each colour plane took the black dots.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(usage[c], 200u * 64) << c;
}

// A line's planes lie (width + 7) / 8 × multiplier bytes apart, which is more
// than a plane row when the width is not a multiple of 8: the black the colour
// pen takes over must come from the black plane itself.
TEST_F(Page, EnvelopeBlackComesFromItsOwnPlaneWhenPlanesAreSpacedWider) {
  r.bMediaSize = 11;
  r.wSwathWidth = 322;
  r.bQuality = 5;
  start();
  stride = (322 + 7) / 8 * 8;
  ASSERT_EQ(static_cast<FormatterJob*>(r.hFormatterJob)->RowBytes(), 322u);
  EXPECT_EQ(capture.pages.at(0).dwPrintMode, 11u);
  for (DWORD y = 0; y < 200; ++y) line(y, {3});
  FCEndPage(kf(), &r);
  DWORD usage[kInkUsageCounters];
  FCGetInkUsage(kf(), &r, usage);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(usage[c], 200u * 64) << c;
}

TEST_F(Page, EnvelopesKeepBlackWhenBlackIsTheInkset) {
  r.bMediaSize = 11;
  r.bBlackOnEnvelopes = 1;
  start();
  EXPECT_EQ(capture.pages.at(0).dwPrintMode, 12u);
}

// Code 12 at 300 dpi: a row with all three colours prints its black through
// the colour pen; the black pen prints nothing for it.
TEST_F(Page, CompositeBlackAt300) {
  r.bQuality = 0;
  start();
  for (DWORD y = 0; y < 100; ++y) line(y, {0, 1, 2, 3}, 0x0F);
  FCEndPage(kf(), &r);
  bool blackSwath = false;
  for (const auto& s : capture.swaths) blackSwath |= s.descriptor.dwPen == static_cast<DWORD>(kPenBlack);
  EXPECT_FALSE(blackSwath);
  DWORD usage[kInkUsageCounters];
  FCGetInkUsage(kf(), &r, usage);
  EXPECT_EQ(usage[3], 0u);
  EXPECT_GT(usage[0], 0u);
}

// A stretch without colour prints its black rows with the alternate black
// mask (full, one pass) instead of the main one (a period-3 diagonal at 600
// dpi); with colour about, the black rows keep the main mask.
TEST_F(Page, BlackOnlyStretchesUseTheAlternateBlackMask) {
  start();
  for (DWORD y = 0; y < 130; ++y) line(y, {3});
  RasterRing* black = planner()->RingAt(3);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->Find(127).PassCount(), 1);
  for (DWORD y = 130; y < 260; ++y) line(y, {0, 3});
  EXPECT_EQ(black->Find(255).PassCount(), 3);
}

// Paper position (in rows) and step of each swath, from the advances the
// swaths carry: 1200 paper units per inch over the page's rows per inch.
struct SwathStep {
  DWORD row, step;
};
std::vector<SwathStep> swathSteps(const Capture& capture, DWORD unitsPerRow) {
  std::vector<SwathStep> out;
  DWORD units = 0;
  for (const auto& s : capture.swaths) {
    units += s.descriptor.dwAdvanceBefore;
    out.push_back({units / unitsPerRow, s.descriptor.dwAdvanceAfter / unitsPerRow});
    units += s.descriptor.dwAdvanceAfter;
  }
  return out;
}

// A borderless 300-dpi page is limited in lines of 1/300 inch and planned in
// rows of 1/600: 1200 lines are 2400 rows. Between the top edge (575 rows) and
// the bottom edge ((2400 − 192) rounded down to 32: row 2208) the CMY table
// steps by 64 rows; only the page's last rows step by the edge's 32.
TEST_F(Page, Borderless300KeepsTheTableStepUntilItsLastRows) {
  r.bQuality = 0;
  r.bColorPlanes = 3;
  planes = 3;
  r.bBorderless = 1;
  r.dwBottomRasterLineNumber = 1200;
  start();
  ASSERT_EQ(capture.pages.at(0).dwPrintMode, 11u);
  for (DWORD y = 0; y <= 1200; ++y) line(y, {0, 1, 2});
  FCEndPage(kf(), &r);
  bool edgeStepSeen = false;
  for (const SwathStep& s : swathSteps(capture, 2)) {
    if (s.row >= 700 && s.row < 2100) {
      EXPECT_EQ(s.step, 64u) << "row " << s.row;
    }
    if (s.row >= 2208 && s.step == 32) edgeStepSeen = true;
  }
  EXPECT_TRUE(edgeStepSeen) << "the bottom edge steps by its edge step";
}

// A single-pass page skips blank rows at its head without printing, but never
// past the page's end: 1000 lines of 1/300 inch are 2000 rows at 600 dpi, so
// the skip over the blank stretch leaves the swaths of the page's last lines
// starting at row 2000 at the latest.
TEST_F(Page, SinglePassSkipStopsAtThePageEnd) {
  r.bColorPlanes = 3;
  planes = 3;
  r.dwBottomRasterLineNumber = 1000;
  start();
  ASSERT_EQ(capture.densityChecks.at(0), 1) << "a single-pass page";
  const DWORD lastLine = 2000;
  for (DWORD y = 0; y <= lastLine; ++y) {
    if (y < 100 || y + 40 > lastLine)
      line(y, {0, 1, 2});
    else
      line(y, {});
  }
  FCEndPage(kf(), &r);
  const std::vector<SwathStep> steps = swathSteps(capture, 2);
  const auto afterGap = std::find_if(steps.begin(), steps.end(), [](const SwathStep& s) { return s.row > 400; });
  ASSERT_NE(afterGap, steps.end());
  EXPECT_LE(afterGap->row, 2000u);
}

// Prints one page of lines with every plane filled over bytes [4, 12).
void printPage(const ModelDescriptor& m, DVDATAREC& r, DWORD lines) {
  ASSERT_EQ(FCStartPage(m, &r), 1);
  const DWORD stride = DWORD{static_cast<WORD>((r.wSwathWidth + 7) / 8)} * testing::multiplierOf(r.bQuality);
  std::vector<BYTE> bytes(size_t{stride} * r.bColorPlanes, 0);
  for (BYTE p = 0; p < r.bColorPlanes; ++p)
    for (DWORD b = 4; b < 12; ++b) bytes[p * stride + b] = 0x5A;
  for (DWORD y = 0; y < lines; ++y) ASSERT_EQ(FCOutputStrip(m, &r, bytes.data(), y, 4, 12), 1) << y;
  FCEndPage(m, &r);
}

// The special 1200-dpi mode's swaths are 1200 dpi across, which sets the
// writer's carriage speed: the value must not depend on what the document
// printed before (nothing, a 300-dpi page or a 600-dpi page).
TEST(SwathResolution, Special1200SwathsAre1200AcrossWhateverCameBefore) {
  for (int before : {-1, 0, 2}) {
    SCOPED_TRACE(before);
    for (const ModelDescriptor* m : {&model(ModelId::kd), &kf()}) {
      SCOPED_TRACE(m->prefix);
      Capture capture;
      CaptureScope scope(capture);
      DVDATAREC r = testing::fourPlaneRecord(320);
      r.bPrinterId = 1;
      ASSERT_EQ(startDocWith(*m, &r, testing::makeCapturingWriter), 1);
      if (before >= 0) {
        r.bQuality = static_cast<BYTE>(before);
        printPage(*m, r, 200);
      }
      const size_t firstSwath = capture.swaths.size();
      r.bQuality = 4;
      r.bColorPlanes = 6;
      r.bMediaType = 2;
      printPage(*m, r, 200);
      ASSERT_EQ(capture.pages.back().dwResolutionCode, static_cast<DWORD>(kResSpecial1200));
      ASSERT_GT(capture.swaths.size(), firstSwath);
      for (size_t i = firstSwath; i < capture.swaths.size(); ++i)
        EXPECT_EQ(capture.swaths[i].descriptor.wResolution, 1200) << "swath " << i;
      FCEndDoc(*m, &r);
    }
  }
}

// The dots across a swath tells the writer, by model and quality: the head
// of rn and rt fires 1200 across at the fine codes, the others report 600.
TEST(SwathResolution, FineCodesByModel) {
  struct Case {
    ModelId model;
    BYTE quality;
    DWORD resolutionCode;
    WORD want;
  };
  const Case cases[] = {
      {ModelId::rn, 0, kRes300, 300},   {ModelId::rt, 2, kRes600, 600},   {ModelId::rn, 4, kRes1200, 1200},
      {ModelId::rt, 5, kRes2400, 1200}, {ModelId::rj, 4, kRes1200, 600},  {ModelId::rj, 5, kRes2400, 600},
      {ModelId::kd, 4, kRes1200, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(model(c.model).prefix) + " quality " + std::to_string(c.quality));
    Capture capture;
    CaptureScope scope(capture);
    DVDATAREC r = testing::fourPlaneRecord(320);
    r.bQuality = c.quality;
    ASSERT_EQ(startDocWith(model(c.model), &r, testing::makeCapturingWriter), 1);
    printPage(model(c.model), r, 200);
    ASSERT_EQ(capture.pages.back().dwResolutionCode, c.resolutionCode);
    ASSERT_FALSE(capture.swaths.empty());
    for (size_t i = 0; i < capture.swaths.size(); ++i)
      EXPECT_EQ(capture.swaths[i].descriptor.wResolution, c.want) << "swath " << i;
    FCEndDoc(model(c.model), &r);
  }
}

TEST(InkFold, FoldsTheRawCountersByPrintMode) {
  struct Case {
    int32_t mode;
    DWORD raw[kRawInkCounters];
    DWORD want[kInkUsageCounters];
  };
  const Case cases[] = {
      {13, {1, 2, 3, 4, 5, 6, 7}, {3, 7, 11, 7, 5, 6}},
      {20, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 7, 11, 7, 8, 9}},
      {12, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}},
      {18, {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 9}, {4, 4, 4, 9, 1, 1}},
  };
  for (const Case& c : cases) {
    DWORD got[kInkUsageCounters];
    SwathPlanner::FoldCounters(c.mode, c.raw, 2, got);
    for (int i = 0; i < kInkUsageCounters; ++i) EXPECT_EQ(got[i], c.want[i]) << "mode " << c.mode << " u" << i;
  }
}

}  // namespace
}  // namespace qv::formatter
