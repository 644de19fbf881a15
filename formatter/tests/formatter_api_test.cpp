// The exports' rules: record fields they write, page geometry and limits, line
// order, resolution answers, ink usage, and the job handle's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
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

struct OutputCount {
  int calls = 0;
  static DWORD write(void* ctx, const BYTE*, DWORD n) {
    ++static_cast<OutputCount*>(ctx)->calls;
    return n;
  }
};

DVDATAREC letterRecord() {
  DVDATAREC r = testing::fourPlaneRecord(2400);
  r.dwBottomRasterLineNumber = 3200;
  return r;
}

const ModelDescriptor& kf() { return model(ModelId::kf); }
const ModelDescriptor& kd() { return model(ModelId::kd); }

struct Exports : ::testing::Test {
  Capture capture;
  CaptureScope scope{capture};
  DVDATAREC r = letterRecord();
  SIZE_T heapBefore = heap::bytesInUse();
  void TearDown() override {
    if (r.hFormatterJob) FCEndDoc(kf(), &r);
    EXPECT_EQ(heap::bytesInUse(), heapBefore);
  }
  void start(const ModelDescriptor& m = kf()) {
    ASSERT_EQ(startDocWith(m, &r, makeCapturingWriter), 1);
    ASSERT_EQ(FCStartPage(m, &r), 1);
  }
};

TEST_F(Exports, BlackSkewPatternFollowsTheAdjustEvenWhenStartDocFails) {
  struct Case {
    BYTE adjust;
    bool failFirstAllocation;
    BYTE pattern;
  };
  for (const Case c : {Case{2, false, 0}, Case{0, false, 0xF0}, Case{7, false, 0xF0}, Case{2, true, 0},
                       Case{5, true, 0xF0}}) {
    SCOPED_TRACE(::testing::Message() << "adjust " << int(c.adjust) << " fail " << c.failFirstAllocation);
    DVDATAREC rec = letterRecord();
    rec.bBlackSkewAdjust = c.adjust;
    rec.hFormatterJob = &rec;  // a stale value the failed start must leave alone
    if (c.failFirstAllocation) heap::failAllocation(1);
    const WORD started = startDocWith(kf(), &rec, makeCapturingWriter);
    EXPECT_EQ(rec.bBlackSkewPattern, c.pattern);
    if (c.failFirstAllocation) {
      EXPECT_EQ(started, 0);
      EXPECT_EQ(rec.hFormatterJob, &rec);
    } else {
      EXPECT_EQ(started, 1);
      FCEndDoc(kf(), &rec);
    }
  }
}

TEST_F(Exports, PrinterIdThreeStartsTheDocumentAsOne) {
  r.bPrinterId = 3;
  r.bColorBidiAlign = 25;  // out of range: the middle value
  r.bVerticalAdj = 15;
  start();
  ASSERT_EQ(capture.alignment.size(), 13u);
  EXPECT_EQ(capture.alignment[12], 1);
  EXPECT_EQ(capture.alignment[0], 10);
  EXPECT_EQ(capture.alignment[2], 10);
  EXPECT_EQ(capture.alignment[5], 7);
}

TEST_F(Exports, RowBytesMustBeEvenAndMatchTheWidth) {
  start();
  EXPECT_EQ(jobOf(r)->RowBytes(), 600);
  struct Case {
    WORD width;
    BYTE quality;
    WORD accepted;
  };
  for (const Case c : {Case{2408, 0, 0}, Case{2400, 0, 1}, Case{2404, 2, 0}, Case{2408, 2, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " at quality " << int(c.quality));
    r.wSwathWidth = c.width;
    r.bQuality = c.quality;
    FCEndPage(kf(), &r);
    EXPECT_EQ(FCStartPage(kf(), &r), c.accepted);
  }
}

TEST_F(Exports, ALineAtTheLimitIsAcceptedAndTheNextRefused) {
  r.bQuality = 0;
  r.bColorPlanes = 1;
  r.dwBottomRasterLineNumber = 100;
  start();
  std::vector<BYTE> line(300, 0x80);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 100, 0, 1), 1);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 101, 0, 1), 0);
  // Banner sizes have no limit.
  for (BYTE size : {20, 21}) {
    FCEndPage(kf(), &r);
    r.bMediaSize = size;
    ASSERT_EQ(FCStartPage(kf(), &r), 1);
    EXPECT_EQ(jobOf(r)->PageLimit(), 0u);
    EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 100000, 0, 1), 1);
  }
}

TEST_F(Exports, BorderlessBannersStayWithoutLimitAndOtherPagesGrowByTheOverspills) {
  r.bBorderless = 1;
  r.wTopOverspill = 30;
  r.wBottomOverspill = 40;
  r.bMediaSize = 20;
  start();
  EXPECT_EQ(jobOf(r)->PageLimit(), 0u);
  FCEndPage(kf(), &r);
  r.bMediaSize = 0;
  ASSERT_EQ(FCStartPage(kf(), &r), 1);
  EXPECT_EQ(jobOf(r)->PageLimit(), (3200u + 70) * 2);  // quality 2 doubles the lines
}

TEST_F(Exports, APageTheWriterRefusesTakesNoLines) {
  capture.failStartPage = 1;
  ASSERT_EQ(startDocWith(kf(), &r, makeCapturingWriter), 1);
  EXPECT_EQ(FCStartPage(kf(), &r), 0);
  std::vector<BYTE> line(600 * 4, 0xFF);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 0, 0, 600), 0);
  FCEndPage(kf(), &r);
  EXPECT_EQ(capture.endPages, 0);
}

TEST_F(Exports, LinesComeInOrderAndGapsAreSkipped) {
  start();
  std::vector<BYTE> line(600 * 4, 0);
  line[5] = 0xFF;
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 10, 5, 6), 1);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 10, 5, 6), 0);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 9, 5, 6), 0);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 14, 5, 6), 1);
  EXPECT_EQ(jobOf(r)->Document()->LastLine(), 14);
  EXPECT_EQ(jobOf(r)->NextLine(), 15u);
}

TEST(FormatterResolution, AnswersByQuality) {
  struct Case {
    BYTE quality;
    BYTE number;
    SHORT dpi;
  };
  const Case cases[] = {{0, 1, 300}, {1, 1, 300}, {2, 2, 600}, {3, 4, 1200}, {4, 4, 1200},
                        {5, 5, 2400}, {6, 6, 4800}, {7, 2, 600}, {200, 2, 600}};
  for (const Case& c : cases) {
    DVDATAREC r = {};
    r.bQuality = c.quality;
    BYTE number = 0;
    SHORT dpi = 0;
    EXPECT_EQ(FCGetResolution(kd(), &r, &number, &dpi), 1);
    EXPECT_EQ(number, c.number) << int(c.quality);
    EXPECT_EQ(dpi, c.dpi) << int(c.quality);
  }
  DVDATAREC r = {};
  r.bQuality = 5;
  BYTE number = 0;
  SHORT dpi = 0;
  FCGetResolution(model(ModelId::rh), &r, &number, &dpi);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(dpi, 4800);
}

TEST(FormatterMediaSize, ClassesBySizeCodeAndModel) {
  struct Case {
    BYTE size;
    BYTE printerId;
    int32_t kdClass, kfClass;
  };
  const Case cases[] = {{0, 0, 0, 0},   {7, 0, 1, 1},   {35, 0, 1, 1},  {11, 0, 2, 2},  {253, 0, 2, 2},
                        {20, 0, 3, 3},  {254, 0, 3, 3}, {18, 1, 0, 1},  {52, 1, 0, 1},  {18, 0, 0, 0},
                        {19, 2, 0, 0},  {47, 0, 0, 0},  {46, 0, 2, 2},  {29, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(mediaSizeClass(kd(), c.size, c.printerId), c.kdClass) << int(c.size);
    EXPECT_EQ(mediaSizeClass(kf(), c.size, c.printerId), c.kfClass) << int(c.size);
  }
}

// The print-mode code of every formatter: kf stands for family A, rn and rt
// share one formatter (the first matching row wins).
TEST(FormatterPrintMode, CodesByPlanesQualityDepthAndMedia) {
  struct Case {
    BYTE planes, quality, bpp, mediaType;
    int32_t kf, rj, rn, rh;
  };
  const Case cases[] = {
      {1, 4, 1, 0, 10, 10, 10, 10}, {3, 0, 1, 0, 11, 11, 11, 11}, {3, 2, 1, 0, 11, 11, 11, 16},
      {3, 2, 1, 3, 11, 11, 11, 18}, {3, 2, 2, 0, 13, 13, 13, 16}, {3, 2, 3, 0, 10, 10, 10, 16},
      {3, 5, 1, 0, 11, 11, 11, 16}, {3, 6, 1, 0, 11, 10, 10, 10}, {3, 1, 1, 0, 10, 10, 10, 10},
      {3, 9, 1, 0, 10, 10, 10, 10}, {4, 0, 1, 0, 12, 12, 12, 12}, {4, 2, 2, 0, 14, 14, 14, 17},
      {4, 2, 1, 2, 12, 12, 12, 19}, {4, 4, 1, 0, 12, 12, 12, 17}, {4, 6, 1, 0, 12, 10, 10, 10},
      {6, 2, 2, 0, 20, 20, 10, 10}, {6, 0, 1, 0, 15, 15, 10, 10}, {6, 4, 1, 0, 15, 15, 10, 10},
      {6, 6, 1, 0, 15, 10, 10, 10}, {6, 3, 1, 0, 10, 10, 10, 10}, {6, 2, 1, 0, 10, 10, 10, 10},
      {2, 5, 1, 0, 15, 15, 10, 10}, {7, 6, 1, 0, 15, 10, 10, 10},
      // Quality 3 (1200 dpi like 4) names no colour row: three or four planes print black.
      {4, 3, 1, 0, 10, 10, 10, 10}, {3, 3, 1, 2, 10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.planes) << " planes, quality " << int(c.quality) << ", depth "
                                      << int(c.bpp) << ", media " << int(c.mediaType));
    EXPECT_EQ(printModeCodeFor(kf(), c.planes, c.quality, c.bpp, c.mediaType), c.kf);
    EXPECT_EQ(printModeCodeFor(kd(), c.planes, c.quality, c.bpp, c.mediaType), c.kf);
    EXPECT_EQ(printModeCodeFor(model(ModelId::rj), c.planes, c.quality, c.bpp, c.mediaType), c.rj);
    EXPECT_EQ(printModeCodeFor(model(ModelId::rn), c.planes, c.quality, c.bpp, c.mediaType), c.rn);
    EXPECT_EQ(printModeCodeFor(model(ModelId::rt), c.planes, c.quality, c.bpp, c.mediaType), c.rn);
    EXPECT_EQ(printModeCodeFor(model(ModelId::rh), c.planes, c.quality, c.bpp, c.mediaType), c.rh);
  }
}

// What FCStartPage makes of bQuality: resolution code and dot multiplier (seen
// in the row bytes of a 2400-unit line), by model, printer id, planes and media.
TEST(FormatterQuality, ResolutionCodeAndMultiplierByModel) {
  struct Case {
    ModelId model;
    BYTE quality, printerId, planes, mediaType;
    DWORD code, multiplier;
  };
  const Case cases[] = {
      {ModelId::kd, 0, 0, 4, 0, kRes300, 1},          {ModelId::kd, 1, 0, 4, 0, kRes300, 1},
      {ModelId::kd, 2, 0, 4, 0, kRes600, 2},          {ModelId::kd, 3, 0, 4, 0, kRes1200, 4},
      {ModelId::kd, 4, 1, 6, 2, kResSpecial1200, 4},  {ModelId::kf, 3, 3, 6, 2, kResSpecial1200, 4},
      {ModelId::kf, 4, 2, 6, 2, kRes1200, 4},         {ModelId::kf, 4, 1, 4, 2, kRes1200, 4},
      {ModelId::kf, 4, 1, 6, 1, kRes1200, 4},         {ModelId::kd, 5, 0, 4, 0, kRes2400, 8},
      {ModelId::kd, 6, 0, 4, 0, kRes4800, 16},        {ModelId::kd, 9, 0, 4, 0, kRes600, 2},
      {ModelId::rh, 3, 0, 3, 0, kRes1200Paired, 4},   {ModelId::rh, 4, 0, 3, 2, kRes1200, 4},
      {ModelId::rh, 5, 0, 3, 0, kRes2400Paired, 8},   {ModelId::rh, 5, 0, 3, 1, kRes2400Media, 8},
      {ModelId::rh, 6, 0, 3, 0, kRes600, 2},          {ModelId::rj, 4, 1, 6, 2, kRes1200, 4},
      {ModelId::rj, 5, 0, 4, 0, kRes2400, 8},         {ModelId::rn, 6, 0, 4, 0, kRes600, 2},
      {ModelId::rt, 200, 0, 4, 0, kRes600, 2},
  };
  Capture capture;
  CaptureScope scope{capture};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << model(c.model).prefix << " quality " << int(c.quality) << " id "
                                      << int(c.printerId) << " planes " << int(c.planes) << " media "
                                      << int(c.mediaType));
    const ModelDescriptor& m = model(c.model);
    DVDATAREC r = letterRecord();
    r.bQuality = c.quality;
    r.bPrinterId = c.printerId;
    r.bColorPlanes = c.planes;
    r.bMediaType = c.mediaType;
    startDocWith(m, &r, testing::makeCapturingWriter);
    ASSERT_NE(r.hFormatterJob, nullptr);
    FCStartPage(m, &r);
    EXPECT_EQ(jobOf(r)->ResolutionCode(), c.code);
    EXPECT_EQ(jobOf(r)->RowBytes(), 2400 * c.multiplier / 8);
    FCEndDoc(m, &r);
  }
}

TEST(FormatterInkUsage, WithoutAHandleAllSixAreZero) {
  DVDATAREC r = {};
  DWORD usage[kInkUsageCounters] = {9, 9, 9, 9, 9, 9};
  FCGetInkUsage(kf(), &r, usage);
  for (DWORD u : usage) EXPECT_EQ(u, 0u);
}

TEST_F(Exports, CartridgeCallsWriteNothingAndParkGoesThroughTheWriter) {
  OutputCount out;
  r.pOutputContext = &out;
  r.pfnOutput = OutputCount::write;
  start();
  FCInstallCartridge(kf(), &r);
  FCSendCartridgeHome(kf(), &r);
  EXPECT_EQ(out.calls, 0);
  EXPECT_EQ(capture.parks, 0);
  FCProductReturns(kf(), &r);
  EXPECT_EQ(capture.parks, 1);
  FCProductReturns(model(ModelId::rj), &r);  // family B: the empty export
  EXPECT_EQ(capture.parks, 1);
}

TEST_F(Exports, EndDocClearsTheHandleAndPassesTheAbortFlag) {
  start();
  r.bAbortJob = 1;
  FCEndDoc(kf(), &r);
  EXPECT_EQ(r.hFormatterJob, nullptr);
  EXPECT_EQ(capture.abortFlag, 1);
  // The record no longer reaches the freed handle.
  FCEndPage(kf(), &r);
  FCEndDoc(kf(), &r);
  std::vector<BYTE> line(2400, 0xFF);
  EXPECT_EQ(FCOutputStrip(kf(), &r, line.data(), 0, 0, 1), 0);
  EXPECT_EQ(capture.endDocs, 1);
}

// A CMYK page with black only: the counters are filed by ring position, so
// black lands in u3 and cyan stays empty; asking twice folds nothing twice.
TEST_F(Exports, InkUsageIsFiledByRingAndFoldedOnce) {
  start();
  const DWORD stride = 600;
  std::vector<BYTE> line(stride * 4, 0);
  for (DWORD y = 0; y < 200; ++y) {
    line[3 * stride + 10] = 0xFF;
    ASSERT_EQ(FCOutputStrip(kf(), &r, line.data(), y, 10, 11), 1);
  }
  FCEndPage(kf(), &r);
  DWORD first[kInkUsageCounters], second[kInkUsageCounters];
  FCGetInkUsage(kf(), &r, first);
  FCGetInkUsage(kf(), &r, second);
  EXPECT_EQ(first[0], 0u);
  EXPECT_EQ(first[3], 200u * 8);
  for (int i = 0; i < kInkUsageCounters; ++i) EXPECT_EQ(first[i], second[i]);
}

TEST_F(Exports, TwoBitCmyFoldsItsCountersOnce) {
  r.bColorPlanes = 3;
  r.bBitsPerPixel = 2;
  start();
  EXPECT_EQ(capture.pages.at(0).dwPrintMode, 13u);
  const DWORD stride = 600;
  std::vector<BYTE> line(stride * 6, 0);
  // Planes 0..5 hold 1..6 dots in one byte each.
  const BYTE bytes[6] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  for (int p = 0; p < 6; ++p) line[p * stride + 20] = bytes[p];
  ASSERT_EQ(FCOutputStrip(kf(), &r, line.data(), 0, 20, 21), 1);
  FCEndPage(kf(), &r);
  // Code 13 folds bit pairs (u0 = c0 + c1 ...): a fold kept in the raw
  // counters would turn the second answer into 10, 11, 11, 0, 5, 6.
  const DWORD want[kInkUsageCounters] = {3, 7, 11, 0, 5, 6};
  for (int ask = 0; ask < 2; ++ask) {
    DWORD usage[kInkUsageCounters];
    FCGetInkUsage(kf(), &r, usage);
    for (int i = 0; i < kInkUsageCounters; ++i) EXPECT_EQ(usage[i], want[i]) << "ask " << ask << " u" << i;
  }
}

// Code 20: only colour-pen swaths have their counters folded, in every model
// with a photo pen, so a photo swath reports its three planes as they are.
TEST_F(Exports, PhotoSwathsOfTheSixColourTwoBitModeAreNotFolded) {
  for (const ModelDescriptor* m : {&kd(), &kf(), &model(ModelId::rj)}) {
    SCOPED_TRACE(m->prefix);
    Capture local;
    CaptureScope inner(local);
    DVDATAREC rec = letterRecord();
    rec.bColorPlanes = 6;
    rec.bBitsPerPixel = 2;
    ASSERT_EQ(startDocWith(*m, &rec, makeCapturingWriter), 1);
    ASSERT_EQ(FCStartPage(*m, &rec), 1);
    ASSERT_EQ(local.pages.at(0).dwPrintMode, 20u);
    const DWORD stride = 600;
    std::vector<BYTE> line(stride * 9, 0);
    line[6 * stride + 30] = 0x80;  // photo plane 0: 1 dot
    line[7 * stride + 30] = 0xC0;  // photo plane 1: 2 dots
    line[8 * stride + 30] = 0xE0;  // photo plane 2: 3 dots
    for (DWORD y = 0; y < 64; ++y) ASSERT_EQ(FCOutputStrip(*m, &rec, line.data(), y, 30, 31), 1);
    FCEndPage(*m, &rec);
    DWORD photo[3] = {};
    for (const auto& s : local.swaths) {
      if (s.descriptor.dwPen != (m->id == ModelId::rj ? DWORD{kPenPhotoB} : DWORD{kPenPhoto})) continue;
      for (int i = 0; i < 3; ++i) photo[i] += s.descriptor.dwDots[i];
    }
    EXPECT_EQ(photo[0], 64u * 1);
    EXPECT_EQ(photo[1], 64u * 2);
    EXPECT_EQ(photo[2], 64u * 3);
    DWORD usage[kInkUsageCounters];
    FCGetInkUsage(*m, &rec, usage);
    EXPECT_EQ(usage[3], 64u);
    EXPECT_EQ(usage[4], 128u);
    EXPECT_EQ(usage[5], 192u);
    FCEndDoc(*m, &rec);
  }
}

// Paired lines (rh) keep the even line in a buffer as long as the line; a
// buffer that cannot be had refuses the page.
TEST(FormatterHeldLine, IsSizedFromTheLineAndRefusedWhenTheHeapRefuses) {
  const ModelDescriptor& rh = model(ModelId::rh);
  DVDATAREC r = letterRecord();
  r.bQuality = 4;
  r.bMediaType = 0;
  r.bColorPlanes = 3;
  const SIZE_T before = heap::bytesInUse();
  EXPECT_EQ(FCStartDoc(rh, &r), 1);
  ASSERT_NE(r.hFormatterJob, nullptr);
  heap::failAllocation(1);
  EXPECT_EQ(FCStartPage(rh, &r), 0);
  EXPECT_EQ(jobOf(r)->ResolutionCode(), 3u);
  EXPECT_EQ(jobOf(r)->HeldCapacity(), 0u);
  FCStartPage(rh, &r);
  EXPECT_EQ(jobOf(r)->HeldCapacity(), 2400u * 4 / 8 * 6);  // code 16: six planes
  FCEndDoc(rh, &r);
  EXPECT_EQ(heap::bytesInUse(), before);
}

// Buffers are made per document and per page set-up, never per line, and a
// page like the one before takes nothing more.
TEST_F(Exports, MemoryStaysFlatFromPageToPage) {
  start();
  std::vector<BYTE> line(600 * 4, 0x3C);
  std::vector<SIZE_T> after;
  for (int page = 0; page < 3; ++page) {
    if (page > 0) {
      ASSERT_EQ(FCStartPage(kf(), &r), 1);
    }
    const SIZE_T atStart = heap::bytesInUse();
    for (DWORD y = 0; y < 500; ++y) ASSERT_EQ(FCOutputStrip(kf(), &r, line.data(), y, 0, 600), 1);
    EXPECT_EQ(heap::bytesInUse(), atStart);
    FCEndPage(kf(), &r);
    after.push_back(heap::bytesInUse());
  }
  EXPECT_EQ(after[0], after[1]);
  EXPECT_EQ(after[1], after[2]);
}

// Every allocation of a whole job fails in turn: each failure is reported and
// whatever the job had taken is given back.
TEST(FormatterAllocation, EveryFailurePathFreesWhatItTook) {
  const SIZE_T before = heap::bytesInUse();
  int failures = 0;
  for (unsigned k = 1; k < 200; ++k) {
    Capture capture;
    CaptureScope scope(capture);
    DVDATAREC r = letterRecord();
    r.bQuality = 4;
    r.bColorPlanes = 6;
    r.bMediaType = 2;
    r.bPrinterId = 1;
    r.bVerticalAdj = 5;
    r.wSwathWidth = 320;
    heap::failAllocation(k);
    const WORD started = startDocWith(kf(), &r, makeCapturingWriter);
    WORD paged = 0;
    if (started) paged = FCStartPage(kf(), &r);
    if (paged) {
      std::vector<BYTE> line(160 * 6, 0x5A);
      for (DWORD y = 0; y < 300; y += 3) FCOutputStrip(kf(), &r, line.data(), y, 0, 160);
      FCEndPage(kf(), &r);
    }
    FCEndDoc(kf(), &r);
    EXPECT_EQ(heap::bytesInUse(), before) << "allocation " << k;
    if (started && paged) {
      heap::failAllocation(0);
      if (k > 1 && failures > 0) break;  // past the last allocation of the job
    } else {
      ++failures;
    }
  }
  heap::failAllocation(0);
  EXPECT_GT(failures, 5);
}

}  // namespace
}  // namespace qv::formatter

namespace qv::formatter {
namespace {

struct Stream {
  std::vector<BYTE> bytes;
  static DWORD write(void* ctx, const BYTE* data, DWORD n) {
    auto* s = static_cast<Stream*>(ctx);
    s->bytes.insert(s->bytes.end(), data, data + n);
    return n;
  }
};

// The bound table drives the model's own protocol writer: a small page ends
// with the end-of-document command the port monitor looks for.
TEST(FormatterTable, DrivesTheProtocolWriterOfTheModel) {
  const SIZE_T before = heap::bytesInUse();
  const FormatterApi& api = formatterFor(ModelId::kd);
  Stream stream;
  DVDATAREC r = letterRecord();
  r.pfnOutput = Stream::write;
  r.pOutputContext = &stream;
  ASSERT_EQ(api.startDoc(&r), 1);
  ASSERT_EQ(api.startPage(&r), 1);
  std::vector<BYTE> line(600 * 4, 0);
  for (DWORD y = 0; y < 100; ++y) {
    line[3 * 600 + 100] = 0xF0;
    ASSERT_EQ(api.outputStrip(&r, line.data(), y, 100, 101), 1);
  }
  api.endPage(&r);
  DWORD usage[kInkUsageCounters];
  api.getInkUsage(&r, usage);
  EXPECT_EQ(usage[3], 400u);
  api.endDoc(&r);
  EXPECT_EQ(r.hFormatterJob, nullptr);
  const std::vector<BYTE> endOfDocument = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  ASSERT_GE(stream.bytes.size(), endOfDocument.size());
  EXPECT_TRUE(std::equal(endOfDocument.begin(), endOfDocument.end(), stream.bytes.end() - 8));
  EXPECT_EQ(heap::bytesInUse(), before);
}

}  // namespace
}  // namespace qv::formatter
