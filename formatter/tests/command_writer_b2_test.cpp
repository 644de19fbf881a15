#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "global_memory.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "protocol_b/command_writer_b2.h"
#include "support/protocol_a_stream.h"

namespace qv::formatter::testing {
namespace {

constexpr size_t kBufferBytes = 608 * 8 * 26;
constexpr size_t kMarginGroups = 32;

struct Swath {
  Bytes buffer = Bytes(kBufferBytes);
  SwathDescriptor d{};
  Swath(DWORD pen, DWORD dir, WORD groups, BYTE groupBytes) {
    d.pBuffer = buffer.data();
    d.pData = buffer.data() + kMarginGroups * groupBytes;
    d.wResolution = 600;
    d.wGroupCount = groups;
    d.bGroupBytes = groupBytes;
    d.dwPen = d.dwNextPen = pen;
    d.dwDirection = d.dwNextDirection = dir;
    d.wStart = d.wNextStart = 100;
    d.wEnd = d.wNextEnd = 900;
  }
  uint8_t* group(size_t g) { return d.pData + g * d.bGroupBytes; }
};

struct WriterB2 {
  Sink sink;
  CommandWriter* w = createCommandWriterB2(model(ModelId::rj));
  std::array<BYTE, kAlignmentRecordBytes> align{10, 10, 10, 10, 5, 8};
  PageSetup page{};

  WriterB2() {
    page.dwPageLength = 3300;
    page.dwLineDots = 4800;
    page.wLeftMargin = 10;
    page.wTopMargin = 0;
    page.dwPrintMode = kModeCmy;
    page.dwResolutionCode = kRes600;
    page.dwMediaSourceClass = 0;
    page.dwSwathBufferSize = kBufferBytes;
  }
  ~WriterB2() { globalDelete(w); }
  WriterB2(const WriterB2&) = delete;
  WriterB2& operator=(const WriterB2&) = delete;

  void startDoc() { ASSERT_EQ(w->StartDoc(align.data(), &sink, Sink::write, 0), 0); }
  int32_t startPage() {
    PageSetup p = page;
    return w->StartPage(p, &sink, Sink::write, 600);
  }
  void open() {
    startDoc();
    ASSERT_EQ(startPage(), 0);
    sink.clear();
  }
  void output(Swath& s) { w->OutputSwath(s.d, &sink, 600, 4); }
};

const Bytes kSetupDone = {0x1B, 0x2A, 0x07, 0x63};
const Bytes kEndOfPage = {0x1B, 0x2A, 0x07, 0x65};
const Bytes kEndOfDocument = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};

TEST(CommandWriterB2, PageSetUp) {
  struct Case {
    const char* name;
    DWORD mode, resolution, sizeClass, typeClass, sourceClass;
    WORD top;
    uint16_t topValue;
    std::vector<Bytes> after;  // the calls after the page header
  };
  const Bytes m448420 = {0x1B, 0x2A, 0x6D, 0x00, 0x14, 0x01, 0xC0, 0x02, 0x00, 0x01, 0xA4};
  const Case cases[] = {
      {"black at 1200", kModeBlack, kRes1200, 0, 0, 0, 100, 268,
       {{0x1B, 0x2A, 0x07, 0x73, '1'}, m448420, kSetupDone}},
      {"black at 600", kModeBlack, kRes600, 0, 0, 1, 100, 240, {{0x1B, 0x2A, 0x07, 0x73, '0'}, m448420, kSetupDone}},
      {"first page at 300", kModeCmy, kRes300, 0, 0, 0, 10, 20,
       {{0x1B, 0x2A, 0x07, 0x76, 0x01}, {0x1B, 0x2A, 0x07, 0x73, '1'}, m448420, kSetupDone}},
      {"small photo", kModeCmyk, kRes600, kSizeSmallPhoto, 4, 0, 0, 0,
       {{0x1B, 0x2A, 0x07, 0x73, '1'},
        {0x1B, 0x2A, 0x6D, 0x00, 0x14, 0x03, 0x84, 0x02, 0x00, 0x01, 0xAC},
        kSetupDone}},
      {"banner, media 4", kModeCmyk, kRes600, kSizeBanner, 4, 0, 0, 0,
       {{0x1B, 0x2A, 0x07, 0x73, '1'},
        {0x1B, 0x2A, 0x07, 0x74, 0x01},
        {0x1B, 0x2A, 0x6D, 0x00, 0x14, 0x01, 0xC0, 0x02, 0x00, 0x01, 0xD0},
        kSetupDone}},
      {"envelope", kModeCmyk, kRes600, kSizeEnvelope, 2, 0, 0, 0,
       {{0x1B, 0x2A, 0x07, 0x73, '1'},
        {0x1B, 0x2A, 0x6D, 0x00, 0x14, 0x04, 0x80, 0x02, 0x00, 0x01, 0xB1},
        kSetupDone}},
      {"coated", kModeCmyk, kRes600, 0, 2, 0, 0, 0,
       {{0x1B, 0x2A, 0x07, 0x73, '1'},
        {0x1B, 0x2A, 0x6D, 0x00, 0x14, 0x01, 0xC0, 0x02, 0x00, 0x01, 0xB8},
        kSetupDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterB2 w;
    w.page.dwPrintMode = c.mode;
    w.page.dwResolutionCode = c.resolution;
    w.page.dwMediaSizeClass = c.sizeClass;
    w.page.dwMediaTypeClass = c.typeClass;
    w.page.dwMediaSourceClass = c.sourceClass;
    w.page.wTopMargin = c.top;
    w.startDoc();
    ASSERT_EQ(w.startPage(), 0);
    ASSERT_EQ(w.sink.calls.size(), c.after.size() + 1);
    const Bytes& h = w.sink.calls[0];
    ASSERT_EQ(h.size(), 28u);
    EXPECT_EQ(h[22] | h[23] << 8, c.topValue);
    EXPECT_EQ(std::vector<Bytes>(w.sink.calls.begin() + 1, w.sink.calls.end()), c.after);
  }
}

TEST(CommandWriterB2, PageHeaderBytes) {
  WriterB2 w;
  w.page.dwPrintMode = kModeSixColour2Bit;
  w.page.wTopMargin = 30;
  w.startDoc();
  ASSERT_EQ(w.startPage(), 0);
  const Bytes expected = {0x1B, 0x2A, 0x81, 0x00, 0x1C, 'Z', 'A', 0x00, 0x01, 0x00, 0x58, 0x02, 0x09, 0x00,
                          0xC0, 0x12, 0xE4, 0x0C, 0x02, 0x00, 0x50, 0x00, 0x3C, 0x00, 0x08, 0x00, 0x08, 0x00};
  EXPECT_EQ(w.sink.calls[0], expected);
}

TEST(CommandWriterB2, PaperAdvances) {
  struct Case {
    uint32_t rows;
    std::vector<Bytes> units;
  };
  const Case cases[] = {
      {65536, {{0x1B, 0x2A, 0x03, 0xFF, 0xFF}, {0x1B, 0x2A, 0x03, 0x00, 0x01}}},
      {131070, {{0x1B, 0x2A, 0x03, 0xFF, 0xFF}, {0x1B, 0x2A, 0x03, 0xFF, 0xFF}}},
      {300, {{0x1B, 0x2A, 0x03, 0x01, 0x2C}}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    WriterB2 w;
    w.open();
    // An empty swath (its end before its start) sends its advances only.
    Swath s(kPenColour, kLeftToRight, 10, 24);
    s.d.wEnd = 0;
    s.d.dwAdvanceBefore = c.rows;
    s.d.dwAdvanceAfter = 0;
    w.output(s);
    EXPECT_EQ(w.sink.calls, c.units);
  }
}

TEST(CommandWriterB2, TopValueJoinsTheFirstAdvanceOnly) {
  WriterB2 w;
  w.page.dwPrintMode = kModeBlack;
  w.page.dwResolutionCode = kRes1200;
  w.page.wTopMargin = 100;
  w.open();
  Swath a(kPenBlack, kLeftToRight, 8, 24), b(kPenBlack, kLeftToRight, 8, 24);
  a.d.dwAdvanceBefore = 10;
  b.d.dwAdvanceBefore = 10;
  w.output(a);
  w.output(b);
  ASSERT_EQ(w.sink.calls.size(), 6u);
  EXPECT_EQ(w.sink.calls[0], (Bytes{0x1B, 0x2A, 0x03, 0x01, 0x16}));  // 278
  EXPECT_EQ(w.sink.calls[3], (Bytes{0x1B, 0x2A, 0x03, 0x00, 0x0A}));
}

TEST(CommandWriterB2, SwathHeaderBytes) {
  WriterB2 w;
  w.open();
  Swath s(kPenColour, kLeftToRight, 4, 24);
  s.d.bCompressible = 0;
  for (size_t g = 0; g < 4; ++g) s.group(g)[0] = static_cast<uint8_t>(0x80 | g);
  s.d.dwDots[0] = 640;
  s.d.dwDots[1] = 128;
  s.d.dwDots[2] = 64;
  s.d.dwAdvanceAfter = 0x1234;
  s.d.dwNextPen = kPenBlack;
  s.d.dwNextDirection = kRightToLeft;
  s.d.wNextStart = 200;
  s.d.wNextEnd = 1000;
  w.output(s);
  ASSERT_EQ(w.sink.calls.size(), 2u);
  // Positions move by the left margin × 8 + 90 = 170.
  const Bytes expected = {0x1B, 0x2A, 0x24, 0x00, 0x00, 0x00, 0x22 + 96, 5, 1, 0, 24,
                          // coverage 832 × 64 / (4 × 192) = 69; raw
                          69, 0, 0x00, 0x04, 0x01, 0x0E, 0x04, 0x2E, 0x12, 0x34,
                          0x00, 0x0A, 0x00, 0x02, 0x00, 0x01, 3, 2, 1, 0x01, 0x72, 0x04, 0x92};
  EXPECT_EQ(w.sink.calls[0], expected);
  EXPECT_EQ(w.sink.calls[1].size(), 96u);
  EXPECT_EQ(w.sink.calls[1][0], 0x80);
}

TEST(CommandWriterB2, CoverageOfAHeaderWithoutGroupsIsZero) {
  WriterB2 w;
  w.open();
  Swath s(kPenBlack, kLeftToRight, 0, 26);
  s.d.dwDots[0] = 5000;
  w.output(s);
  ASSERT_EQ(w.sink.calls.size(), 1u);
  EXPECT_EQ(w.sink.calls[0][11], 0);
  EXPECT_EQ(w.sink.calls[0][21], 5000 / 64 >> 8);
  EXPECT_EQ(w.sink.calls[0][22], (5000 / 64) & 0xFF);
}

TEST(CommandWriterB2, RightToLeftRawAndCodedSendTheSameOrder) {
  // Raw: distinct groups that do not compress; coded: runs that do.
  for (const bool compressible : {false, true}) {
    SCOPED_TRACE(compressible);
    WriterB2 w;
    w.open();
    Swath s(kPenColour, kRightToLeft, 3, 24);
    s.d.bCompressible = 1;
    for (size_t g = 0; g < 3; ++g)
      for (size_t i = 0; i < 24; ++i)
        s.group(g)[i] = compressible ? static_cast<uint8_t>(g + 1) : static_cast<uint8_t>(g * 24 + i + 1);
    w.output(s);
    ASSERT_EQ(w.sink.calls.size(), 2u);
    EXPECT_EQ(w.sink.calls[0][12], compressible ? 1 : 0);
    const Bytes& data = w.sink.calls[1];
    if (compressible) {
      // Each group: repeat mode, 23 repeats, one literal and its filler; last group first.
      const Bytes expected = {0x40, 0x7F, 0xFF, 0xFF, 3, 0, 0x40, 0x7F, 0xFF, 0xFF, 2, 0,
                              0x40, 0x7F, 0xFF, 0xFF, 1, 0};
      EXPECT_EQ(data, expected);
    } else {
      ASSERT_EQ(data.size(), 72u);
      EXPECT_EQ(data[0], 2 * 24 + 1);
      EXPECT_EQ(data[48], 1);
    }
  }
}

TEST(CommandWriterB2, DenseBlackWindowsSplit) {
  struct Case {
    uint32_t dots;
    size_t swathCommands;
  };
  for (const Case c : {Case{62400, 1}, Case{62401, 2}}) {
    SCOPED_TRACE(c.dots);
    WriterB2 w;
    w.open();
    Swath s(kPenBlack, kLeftToRight, 600, 26);
    s.d.dwAdvanceAfter = 50;
    uint32_t left = c.dots;
    for (size_t i = 0; i < 600 * 26 && left; ++i) {
      const uint32_t n = std::min<uint32_t>(left, 8);
      s.d.pData[i] = static_cast<uint8_t>(0xFF << (8 - n));
      left -= n;
    }
    w.output(s);
    std::vector<Bytes> headers;
    for (const Bytes& call : w.sink.calls)
      if (call.size() == 34 && call[2] == 0x24) headers.push_back(call);
    ASSERT_EQ(headers.size(), c.swathCommands);
    // The paper moves only after the last half.
    EXPECT_EQ(headers.back()[19] << 8 | headers.back()[20], 50);
    if (c.swathCommands == 2) {
      EXPECT_EQ(headers[0][19] << 8 | headers[0][20], 0);
    }
  }
  // Colour is never split.
  WriterB2 w;
  w.open();
  Swath s(kPenColour, kLeftToRight, 600, 24);
  std::fill(s.d.pData, s.d.pData + 600 * 24, 0xFF);
  EXPECT_FALSE(w.w->IsSwathTooDense(s.d, 0, 0));
}

TEST(CommandWriterB2, DocumentEnds) {
  struct Case {
    DWORD resolution;
    BYTE abort;
    std::vector<Bytes> tail;  // after the page's 'e'
  };
  const Case cases[] = {
      {kRes300, 1, {{0x1B, 0x2A, 0x07, 0x76, 0x00}}},
      {kRes300, 0, {{0x1B, 0x2A, 0x07, 0x76, 0x00}, kEndOfDocument}},
      {kRes600, 0, {kEndOfDocument}},
      {kRes600, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution << " abort " << int{c.abort});
    WriterB2 w;
    w.page.dwResolutionCode = c.resolution;
    w.open();
    w.w->EndPage(&w.sink);
    w.w->EndDoc(&w.sink, c.abort);
    std::vector<Bytes> expected{kEndOfPage};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(w.sink.calls, expected);
  }
  // A document without pages has no resolution to close.
  WriterB2 w;
  w.startDoc();
  w.w->EndDoc(&w.sink, 0);
  EXPECT_EQ(w.sink.calls, std::vector<Bytes>{kEndOfDocument});
}

TEST(CommandWriterB2, FailedSplitCopyWritesNothingAndIsNotRecorded) {
  WriterB2 w;
  w.startDoc();
  platform::heap::failAllocation(1);
  EXPECT_EQ(w.startPage(), -1);
  platform::heap::failAllocation(0);
  EXPECT_TRUE(w.sink.calls.empty());
  // The page's end still closes its set-up.
  w.w->EndPage(&w.sink);
  EXPECT_EQ(w.sink.calls, (std::vector<Bytes>{kSetupDone, kEndOfPage}));
  // The next page allocates the copy again, and a dense swath splits through it.
  w.sink.clear();
  ASSERT_EQ(w.startPage(), 0);
  Swath s(kPenBlack, kLeftToRight, 600, 26);
  std::fill(s.d.pData, s.d.pData + 600 * 26, 0xFF);
  w.output(s);
  size_t headers = 0;
  for (const Bytes& call : w.sink.calls) headers += call.size() == 34 && call[2] == 0x24;
  EXPECT_EQ(headers, 2u);
}

}  // namespace
}  // namespace qv::formatter::testing
