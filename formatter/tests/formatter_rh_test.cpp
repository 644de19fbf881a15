// The long-head model through the formatter exports: paired lines, the
// draft alignment record, the envelope switch of the two-bit modes and the
// row-major swath hand-over, captured before any command writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "support/capturing_writer.h"
#include "support/test_record.h"

namespace qv::formatter {
namespace {

using testing::Capture;
using testing::CaptureScope;
using testing::jobOf;
using testing::makeCapturingWriter;
namespace heap = qv::platform::heap;

const ModelDescriptor& rh() { return model(ModelId::rh); }

struct RhExports : ::testing::Test {
  Capture capture;
  CaptureScope scope{capture};
  DVDATAREC r = {};
  SIZE_T heapBefore = heap::bytesInUse();

  void SetUp() override {
    r.wSwathWidth = 320;  // 1/300 inch: a multiple of 16 dots at every quality
    r.bQuality = 3;
    r.bColorPlanes = 1;
    r.bBitsPerPixel = 1;
    r.bVerticalAdj = 4;
    r.bHorizontalAdj = 7;
    r.bColorBidiAlign = r.bMonoBidiAlign = 10;
    r.bColorBidiDraftAlign = 12;
    r.bMonoBidiDraftAlign = 11;
  }
  void TearDown() override {
    if (r.hFormatterJob) FCEndDoc(rh(), &r);
    EXPECT_EQ(heap::bytesInUse(), heapBefore);
  }
  void start() {
    ASSERT_EQ(startDocWith(rh(), &r, makeCapturingWriter), 1);
    ASSERT_EQ(FCStartPage(rh(), &r), 1);
  }
  // Bytes of one plane row of the line.
  size_t planeBytes() const { return jobOf(r)->RowBytes(); }
  DWORD inkTotal() {
    DWORD usage[kInkUsageCounters] = {};
    FCGetInkUsage(rh(), &r, usage);
    return std::accumulate(usage, usage + kInkUsageCounters, DWORD{0});
  }
};

TEST_F(RhExports, PairedLinesHoldTheEvenLineForItsPartner) {
  constexpr int kEndPage = -1;
  struct Case {
    const char* name;
    BYTE quality, mediaType;
    std::vector<int> calls;        // line numbers, or kEndPage
    std::vector<int64_t> lastFed;  // the planner's last line after each call (before the page end drains)
    std::vector<DWORD> dots;       // dots of each line's black row
    DWORD printed;                 // dots of the page
  };
  const Case cases[] = {
      {"pair", 3, 0, {20, 21, kEndPage}, {-1, 10}, {8, 16}, 16},
      {"even then even", 3, 0, {20, 24, kEndPage}, {-1, 10}, {8, 4}, 12},
      {"even then odd of the next pair", 3, 0, {20, 25, kEndPage}, {-1, 12}, {8, 4}, 12},
      {"even then page end", 3, 0, {20, kEndPage}, {-1}, {8}, 8},
      {"odd alone", 3, 0, {21, kEndPage}, {10}, {4}, 4},
      {"2400 paired", 5, 0, {40, 41, 43, kEndPage}, {-1, 20, 21}, {8, 16, 4}, 20},
      {"1200 on media pairs nothing", 3, 1, {20, 21, kEndPage}, {20, 21}, {8, 16}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.bQuality = c.quality;
    r.bMediaType = c.mediaType;
    start();
    for (size_t i = 0; i < c.calls.size(); ++i) {
      if (c.calls[i] == kEndPage) {
        FCEndPage(rh(), &r);
        break;
      }
      // The first dots[i] bits of the row are set.
      std::vector<BYTE> line(planeBytes(), 0);
      for (DWORD b = 0; b < c.dots[i]; ++b) line[b / 8] |= static_cast<BYTE>(0x80 >> (b % 8));
      ASSERT_EQ(FCOutputStrip(rh(), &r, line.data(), static_cast<DWORD>(c.calls[i]), 0, 2), 1);
      EXPECT_EQ(jobOf(r)->Document()->LastLine(), c.lastFed[i]) << "after line " << c.calls[i];
    }
    EXPECT_EQ(inkTotal(), c.printed);
    FCEndDoc(rh(), &r);
  }
}

// The record is six bytes, unlimited, vertical moved up by 3 (8-bit sum);
// both skew values reach the writer.
TEST_F(RhExports, DraftAlignmentRecordAndSkewValues) {
  r.bVerticalAdj = 254;
  r.bHorizontalAdj = 30;
  r.bColorBidiAlign = 40;
  r.bBlackSkewAdjust = 1;
  start();
  const std::vector<uint8_t> want = {12, 11, 40, 10, 30, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(capture.alignment, want);
  EXPECT_EQ(capture.skewAdjust, 1);
  EXPECT_EQ(capture.skewPattern, 0xF0);
}

// Colour planes of one line: plane p of the line lies p × plane bytes in.
struct ColourLine {
  std::vector<BYTE> bytes;
  size_t planeBytes;
  ColourLine(size_t planes, size_t planeBytes) : bytes(planes * planeBytes, 0), planeBytes(planeBytes) {}
  void fill(size_t plane, size_t first, size_t end, BYTE value) {
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(plane * planeBytes + first),
              bytes.begin() + static_cast<ptrdiff_t>(plane * planeBytes + end), value);
  }
};

// Each colour keeps its own width beside its own start, and a span shorter
// than 39 bytes is widened to 39 (backwards when it lies far enough right).
TEST_F(RhExports, ColourPlanesKeepTheirOwnWidthsAndStarts) {
  r.wSwathWidth = 1280;  // 320 bytes at 600 dpi
  r.bQuality = 2;
  r.bColorPlanes = 3;
  start();
  ASSERT_EQ(r.wRasterType, kModeCmyHigh);
  const size_t n = planeBytes();
  ColourLine line(6, n);
  line.fill(0, 200, 205, 0xFF);  // colour 0: 5 bytes, widened to 166..205
  line.fill(2, 10, 60, 0xFF);    // colour 1: 50 bytes
  line.fill(4, 100, 300, 0xFF);  // colour 2: 200 bytes
  for (DWORD y = 0; y < 8; ++y) ASSERT_EQ(FCOutputStrip(rh(), &r, line.bytes.data(), y, 0, 300), 1);
  FCEndPage(rh(), &r);
  ASSERT_FALSE(capture.swaths.empty());
  // The nozzle shifts move dots up to two columns right, so a span may
  // reach a byte past its data at either end.
  const auto near = [](int value, int want) { return value >= want - 8 && value <= want + 16; };
  const SwathDescriptor& d = capture.swaths.front().descriptor;
  EXPECT_EQ(d.dwPen, static_cast<DWORD>(kPenColour));
  EXPECT_EQ(d.bRowBytes, 20);
  EXPECT_EQ(d.wResolution, 600);
  const int first = d.wStart / 64;
  EXPECT_EQ(d.wGroupCount, (d.wEnd / 64 - first) * 8);
  EXPECT_TRUE(near(first * 8, 10 * 8)) << first;
  struct Plane {
    int first, end;
  };
  const Plane want[3] = {{166, 205}, {10, 60}, {100, 300}};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(near(first * 8 + d.wPlaneStart[c], want[c].first * 8)) << d.wPlaneStart[c];
    EXPECT_TRUE(near(first * 8 + d.wPlaneStart[c] + d.wPlaneRows[c], want[c].end * 8)) << d.wPlaneRows[c];
  }
  EXPECT_EQ(d.wPlaneRows[0], 39 * 8);
}

// On envelopes the black of code 17 prints through the colour pen as code 16.
TEST_F(RhExports, EnvelopesPrintTwoBitBlackWithTheColourPen) {
  r.bQuality = 4;
  r.bColorPlanes = 4;
  r.bMediaSize = 11;
  start();
  EXPECT_EQ(r.wRasterType, kModeCmykHigh);
  EXPECT_EQ(jobOf(r)->Document()->PrintModeCode(), kModeCmyHigh);
  const size_t n = planeBytes();
  ColourLine line(7, n);
  line.fill(6, 0, 4, 0xFF);  // black only
  for (DWORD y = 0; y < 40; ++y) ASSERT_EQ(FCOutputStrip(rh(), &r, line.bytes.data(), y, 0, 4), 1);
  FCEndPage(rh(), &r);
  ASSERT_FALSE(capture.swaths.empty());
  for (const auto& s : capture.swaths) EXPECT_EQ(s.descriptor.dwPen, static_cast<DWORD>(kPenColour));
  const DWORD* raw = jobOf(r)->Document()->RawCounters();
  EXPECT_GT(raw[0] + raw[1], 0u);
  EXPECT_EQ(raw[0] + raw[1], raw[2] + raw[3]);
  EXPECT_EQ(raw[2] + raw[3], raw[4] + raw[5]);
}

}  // namespace
}  // namespace qv::formatter
