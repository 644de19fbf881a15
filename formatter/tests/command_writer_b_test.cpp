#include <gtest/gtest.h>

#include <algorithm>

#include "formatter/compression.h"
#include "protocol_b/raster_blocks_b.h"
#include "support/writer_b_document.h"

namespace qv::formatter::testing {
namespace {

namespace pb = protocol_b;

TEST(RasterBlocksB, CutsRowsIntoBlocks) {
  struct Case {
    uint32_t rows;
    uint16_t max;
    std::vector<uint16_t> blocks;
  };
  const Case cases[] = {{2000, 1638, {1002, 998}},      {3300, 1638, {1638, 834, 828}},
                        {1638, 1638, {1638}},           {300, 1638, {300}},
                        {1000, 408, {408, 300, 292}},   {0, 408, {}}};
  for (const Case& c : cases) {
    std::array<uint16_t, pb::kMaxBlocks> out{};
    const size_t n = pb::cutBlocks(c.rows, c.max, out);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + n), c.blocks) << c.rows;
  }
  // More rows than fifteen blocks take: the blocks stop at fifteen.
  std::array<uint16_t, pb::kMaxBlocks> out{};
  EXPECT_EQ(pb::cutBlocks(20 * 408, 408, out), pb::kMaxBlocks);
}

TEST(RasterBlocksB, PadsColourPlanesAndStartsThemOnThrees) {
  struct Case {
    int plane;
    uint16_t rows, start;
    bool lowRes;
    uint16_t startRow;
    uint32_t sent, lead;
    int64_t source;
  };
  const Case cases[] = {
      {0, 10, 2, false, 99, 300, 0, 2},     // 2 + 97 = 99: 10 rows go as 300
      {2, 301, 0, false, 0, 306, 0, 0},     // 301 rows as 306
      {0, 10, 0, false, 96, 300, 1, -1},    // 97 lowers to 96: one lead row before the plane
      {1, 400, 1, false, 54, 402, 2, -1},   // 1 + 55 = 56 → 54, 402 rows
      {1, 10, 0, true, 27, 300, 0, 0},      // resolution code 0: plane 1 lies 27 columns on
      {0, 10, 0, true, 48, 300, 0, 0},
      {1, 0, 5, false, 0, 0, 0, 0},         // no rows: start 0, no blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane * 1000 + c.rows);
    const pb::PlanePlan p = pb::planColourPlane(c.plane, c.rows, c.start, c.start, c.lowRes);
    EXPECT_EQ(p.planeByte, c.plane + 1);
    EXPECT_EQ(p.startRow, c.startRow);
    EXPECT_EQ(p.rows, c.sent);
    EXPECT_EQ(p.leadRows, c.lead);
    EXPECT_EQ(p.sourceRow, c.source);
    EXPECT_EQ(p.blockCount, c.sent ? 1 : 0);
  }
  const pb::PlanePlan black = pb::planBlackPlane(1001);
  EXPECT_EQ(black.rows, 1002u);
  EXPECT_EQ(black.blockCount, 3);
}

TEST(CommandWriterB, PageCommands) {
  struct Case {
    const char* name;
    DWORD mediaType, mediaSize, source;
    WORD lineBytes;
    std::vector<Bytes> want;  // every call of StartPage after the page header
  };
  const Bytes geometry{0x1B, 0x2A, 0x07, 0x80, 0x09, 0x60, 0x09, 0x2E, 0x08, 0x34, 0x08, 0x02, 0x04, 0x5E};
  Bytes geometry2 = geometry;
  geometry2[12] = 0x03;
  geometry2[13] = 0xD6;
  const Case cases[] = {
      {"plain", 0, 0, 0, 600, {geometry, {0x1B, 0x2A, 0x07, 'w', 1}, {0x1B, 0x2A, 0x07, 's', '0'}}},
      {"media 2, 300", 2, 0, 2, 300, {geometry2, {0x1B, 0x2A, 0x07, 'w', 0}, {0x1B, 0x2A, 0x07, 's', '2'}}},
      {"banner, 2400",
       0,
       3,
       3,
       2400,
       {geometry, {0x1B, 0x2A, 0x07, 'w', 3}, {0x1B, 0x2A, 0x07, 't', 1}, {0x1B, 0x2A, 0x07, 's', '3'}}},
      {"1200", 0, 0, 1, 1200, {geometry, {0x1B, 0x2A, 0x07, 'w', 2}, {0x1B, 0x2A, 0x07, 's', '0'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterB b;
    b.page.dwMediaTypeClass = c.mediaType;
    b.page.dwMediaSizeClass = c.mediaSize;
    b.page.dwMediaSourceClass = c.source;
    b.startDoc();
    EXPECT_TRUE(b.sink.calls.empty());
    b.startPage(c.lineBytes);
    ASSERT_EQ(b.sink.calls.size(), c.want.size() + 1);
    EXPECT_EQ(std::vector<Bytes>(b.sink.calls.begin() + 1, b.sink.calls.end()), c.want);
    // A later page repeats neither the resolution nor the sheet mode.
    b.sink.clear();
    b.startPage(c.lineBytes);
    EXPECT_EQ(b.sink.calls.size(), 3u);
  }
}

TEST(CommandWriterB, PageHeader) {
  WriterB b;
  b.align = {12, 13, 25, 11, 20, 9};  // colour bidi and horizontal above their limits
  b.page.dwMediaTypeClass = 2;
  b.w->SetBlackSkewAdjust(1);
  b.startDoc();
  PageSetup p = b.page;
  ASSERT_EQ(b.w->StartPage(p, &b.sink, Sink::write, 600), 0);
  EXPECT_EQ(p.wLeftMargin, 75 * 16);
  const Bytes& h = b.sink.calls.at(0);
  ASSERT_EQ(h.size(), 38u);
  EXPECT_EQ(Bytes(h.begin(), h.begin() + 8), (Bytes{0x1B, 0x2A, 0x81, 0x00, 0x26, 'W', 'O', 0}));
  const std::pair<size_t, uint16_t> fields[] = {
      {8, 17},   {10, 600},  {12, 7},  {14, 4800}, {16, 3300}, {18, 1}, {20, 1200}, {22, 300}, {24, 14},
      {26, 9},   {28, 11},   {30, 19}, {32, 1},    {34, 13},   {36, 12}};
  for (auto [at, v] : fields) EXPECT_EQ(le16At(h, at), v) << at;
}

// Black swaths without rows: only their paper commands and empty swath frames.
TEST(CommandWriterB, PaperAdvances) {
  struct Case {
    const char* name;
    WORD topMargin;
    DWORD first, later;
    std::vector<Bytes> want;
  };
  const Bytes d = {0x1B, 0x2A, 0x07, 0x64};
  auto cmd = [](Bytes lead, uint16_t v) {
    lead.push_back(uint8_t(v >> 8));
    lead.push_back(uint8_t(v));
    return lead;
  };
  const Bytes c = {0x1B, 0x2A, 0x03};
  const Case cases[] = {
      {"first 0xFFFF after the trim", 0, 0x10001, 0, {cmd(d, 0xFFFF), cmd(c, 0)}},
      {"first 0xFFFE", 0, 0x10000, 0, {cmd(d, 0xFFFE)}},
      {"first long", 0, 0x20003, 0, {cmd(d, 0xFFFF), cmd(c, 0xFFFF), cmd(c, 3)}},
      {"599 is not trimmed", 0, 599, 0, {cmd(d, 599)}},
      {"600 loses one", 0, 600, 0, {cmd(d, 599)}},
      {"top feed added after the trim", 75, 1200, 0, {cmd(d, 1198 + 150)}},
      {"nothing to advance", 0, 0, 0, {}},
      {"later 0x1FFFF", 0, 0, 0x20001, {cmd(c, 0xFFFF), cmd(c, 0xFFFF), cmd(c, 1)}},
      {"later 0xFFFF", 0, 0, 0x10001, {cmd(c, 0xFFFF)}},
      {"later 1200", 0, 0, 1200, {cmd(c, 1198)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WriterB b;
    b.page.wTopMargin = k.topMargin;
    b.open();
    TestSwathB s1(kPenBlack, kLeftToRight, 1000), s2(kPenBlack, kLeftToRight, 1000);
    s1.d.dwAdvanceBefore = k.first;
    s2.d.dwAdvanceBefore = k.later;
    b.output(s1);
    b.output(s2);
    std::vector<Bytes> paper;
    for (const Bytes& call : b.sink.calls)
      if ((call[2] == 0x07 && call[3] == 0x64) || call[2] == 0x03) paper.push_back(call);
    EXPECT_EQ(paper, k.want);
  }
}

TEST(CommandWriterB, PageAndDocumentEnds) {
  const Bytes empty{0x1B, 0x2A, 0x07, 0x63}, end{0x1B, 0x2A, 0x07, 0x65};
  const Bytes docEnd{0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  {
    WriterB b;
    b.open();
    b.w->EndPage(&b.sink);
    EXPECT_EQ(b.sink.calls, (std::vector<Bytes>{empty, end}));
    b.sink.clear();
    b.w->EndDoc(&b.sink, 0);
    EXPECT_EQ(b.sink.calls, (std::vector<Bytes>{docEnd}));
  }
  {
    WriterB b;
    b.open();
    TestSwathB s(kPenBlack, kLeftToRight, 1000);
    b.output(s);
    b.sink.clear();
    b.w->EndPage(&b.sink);
    EXPECT_EQ(b.sink.calls, (std::vector<Bytes>{end}));
    b.sink.clear();
    b.w->EndDoc(&b.sink, 1);  // aborted: no end of document
    EXPECT_TRUE(b.sink.calls.empty());
  }
}

TEST(CommandWriterB, FirstSwathOrderAndHeader) {
  WriterB b;
  b.page.dwMediaTypeClass = 3;
  b.open();
  TestSwathB s(kPenColour, kLeftToRight, 1000);
  s.d.wPlaneRows[0] = 10;
  s.d.wPlaneStart[0] = 2;
  s.d.wPlaneRows[1] = 2000;
  s.d.wPlaneRows[2] = 0;
  s.d.dwNextPen = kPenBlack;
  s.d.dwNextDirection = kRightToLeft;
  s.d.dwDots[0] = 1001;
  s.d.dwDots[1] = 2002;
  s.d.dwDots[2] = 384000;  // density index 50: level 11
  s.d.dwAdvanceBefore = 40;
  b.output(s);
  const auto& calls = b.sink.calls;
  // positioning, first advance, header, 1 + 2 blocks (header and data each), end
  ASSERT_EQ(calls.size(), 3u + 6u + 1u);
  const uint16_t black = 75 * 16 + 130, colour = black + 5560;
  EXPECT_EQ(calls[0], (Bytes{0x1B, 0x2A, 0x05, 0x05, uint8_t((1000 + colour) >> 8), uint8_t(1000 + colour), 1, 2, 2}));
  EXPECT_EQ(calls[1], (Bytes{0x1B, 0x2A, 0x07, 0x64, 0x00, 40 + 150}));
  const Bytes& h = calls[2];
  ASSERT_EQ(h.size(), 90u);
  EXPECT_EQ(Bytes(h.begin(), h.begin() + 8), (Bytes{0x1B, 0x2A, 0x14, 0x00, 0x00, 0x00, 0x00, 0x5A}));
  EXPECT_EQ(Bytes(h.begin() + 8, h.begin() + 12), (Bytes{2, 1, 2, 3}));
  EXPECT_EQ(be16At(h, 12), 0);
  EXPECT_EQ(be16At(h, 14), 300);   // plane 0: 10 rows
  EXPECT_EQ(be16At(h, 16), 2004);  // plane 1: 2,000 + 2 lead rows
  EXPECT_EQ(be16At(h, 18), 0);
  EXPECT_EQ(be16At(h, 20), 1000 + colour);
  EXPECT_EQ(be16At(h, 22), 99);
  EXPECT_EQ(be16At(h, 24), 54);
  EXPECT_EQ(be16At(h, 26), 0);
  EXPECT_EQ(be16At(h, 28), 1000 + black);                 // next start: black pen's offset
  EXPECT_EQ(be16At(h, 30), 1800 + black + 48 + 768);      // next end: look-ahead reach
  EXPECT_EQ(Bytes(h.begin() + 32, h.begin() + 36), (Bytes{2, 4, 1, 3}));
  EXPECT_EQ(h[38], 11);
  EXPECT_EQ(h[39], 11 * 16);
  EXPECT_EQ(be16At(h, 46), 500);
  EXPECT_EQ(be16At(h, 50), 1001);
  EXPECT_EQ(be16At(h, 62), 500);
  EXPECT_EQ(Bytes(h.begin() + 74, h.end()),
            (Bytes{3, 1, 2, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(calls.back(), (Bytes{0x1B, 0x2A, 0x14, 0x02, 0x00, 0x00, 0x00, 0x01}));
}

TEST(CommandWriterB, BlankBlocksCompressAsZeroGroups) {
  WriterB b;
  b.open();
  TestSwathB s(kPenColour, kLeftToRight, 1000);
  s.d.wPlaneRows[2] = 300;
  s.d.bCompressible = 1;
  b.output(s);
  const auto blocks = b.calls({0x1B, 0x2A, 0x14, 0x01});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], (Bytes{0x1B, 0x2A, 0x14, 0x01, 0, 0, 0x00, 216, 0, 0, 0x17, 0x70, 1, 0, 0, 0}));
  const Bytes& data = b.sink.calls.at(b.sink.calls.size() - 2);
  ASSERT_EQ(data.size(), 200u);
  for (size_t i = 0; i < data.size(); i += 4) EXPECT_EQ(Bytes(data.begin() + i, data.begin() + i + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xBF}));
}

// A short plane is sent padded to 300 rows: the padding is zeros, not the
// next plane's rows or what lies past the swath buffer.
TEST(CommandWriterB, PaddingIsZeroNotTheNextPlane) {
  WriterB b;
  b.open();
  TestSwathB s(kPenColour, kLeftToRight, 1000);
  std::fill(s.buffer.begin(), s.buffer.end(), 0xAA);
  const size_t lastOwnRow = kPlaneRowsB - kMarginBytesB * 8 - 1;  // plane 0's last row before plane 1's
  s.d.wPlaneStart[0] = static_cast<WORD>(lastOwnRow - 11);
  s.d.wPlaneRows[0] = 10;
  s.d.wPlaneStart[2] = static_cast<WORD>(kPlaneRowsB - kMarginBytesB * 8 - 6);
  s.d.wPlaneRows[2] = 6;  // plane 2 ends at the buffer's colour area; padding would run past it
  for (size_t k = 0; k < 10; ++k) std::fill_n(s.colourRow(0, k), 20, uint8_t(k + 1));
  b.output(s);
  std::vector<Bytes> data;
  for (size_t i = 0; i + 1 < b.sink.calls.size(); ++i)
    if (b.sink.calls[i].size() == 16 && b.sink.calls[i][3] == 0x01) data.push_back(b.sink.calls[i + 1]);
  ASSERT_EQ(data.size(), 2u);
  for (const Bytes& block : data) ASSERT_EQ(block.size(), 300u * 20);
  // Plane 0: start 4820 + 97 = 4917 = 3 × 1639: no lead rows; its last two
  // own rows and then plane 1's follow in the buffer.
  for (size_t k = 0; k < 300; ++k)
    for (size_t i = 0; i < 20; ++i) ASSERT_EQ(data[0][k * 20 + i], k < 10 ? k + 1 : 0) << k;
  // Plane 2: start 4826 → 4824: two lead rows of zeros, six rows of 0xAA, then zeros.
  for (size_t k = 0; k < 300; ++k) ASSERT_EQ(data[1][k * 20], k >= 2 && k < 8 ? 0xAA : 0) << k;
}

TEST(CommandWriterB, DensityLevelStaysInTheTable) {
  struct Case {
    DWORD pen, dots;
    uint8_t b38, b39;
  };
  const Case cases[] = {{kPenColour, 752639, 15, 0xF0},   // index 97
                        {kPenColour, 752640, 15, 0xF0},   // index 98: past the table
                        {kPenColour, 0xFFFFFFFF, 15, 0xF0},
                        {kPenColour, 7680, 1, 0x10},
                        {kPenBlack, 1505280, 0, 15},
                        {kPenBlack, 0xFFFFFFFF, 0, 15},
                        {kPenBlack, 46080 * 2, 0, 4}};  // index 6
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dots);
    WriterB b;
    b.open();
    TestSwathB s(c.pen, kLeftToRight, 1000);
    s.d.dwDots[c.pen == kPenColour ? 2 : 0] = c.dots;
    b.output(s);
    const Bytes h = b.calls({0x1B, 0x2A, 0x14, 0x00}).at(0);
    EXPECT_EQ(h[38], c.b38);
    EXPECT_EQ(h[39], c.b39);
  }
}

TEST(CommandWriterB, SkewValuesAt300Dpi) {
  for (DWORD res : {0u, 1u}) {
    WriterB b;
    b.page.dwResolutionCode = res;
    b.w->SetBlackSkewPattern(5);
    b.w->SetBlackSkewAdjust(1);
    b.startDoc();
    b.startPage();
    TestSwathB s(kPenBlack, kLeftToRight, 1000);
    b.output(s);
    EXPECT_EQ(le16At(b.sink.calls.at(0), 32), res == 0 ? 2 : 1);
    EXPECT_EQ(b.calls({0x1B, 0x2A, 0x14, 0x00}).at(0)[72], res == 0 ? 0 : 5);
  }
}

// The first swath is positioned at its start going right and at its own end
// going left, after the pen offset and the bidirectional correction.
TEST(CommandWriterB, SwathStartPositioning) {
  struct Case {
    DWORD pen, dir;
    uint8_t monoBidi, colourBidi;
    DWORD res;
    uint16_t want;
    uint8_t penByte, resByte;
  };
  const uint16_t black = 75 * 16 + 130, colour = black + 5560;
  const Case cases[] = {
      {kPenBlack, kLeftToRight, 10, 10, 1, uint16_t(1000 + black), 4, 2},
      {kPenBlack, kRightToLeft, 10, 10, 1, uint16_t(1800 + black), 4, 2},
      {kPenBlack, kRightToLeft, 12, 10, 1, uint16_t(1800 + black + 8), 4, 2},
      {kPenColour, kRightToLeft, 10, 8, 2, uint16_t(1800 + colour - 4 - 8), 2, 3},
      {kPenColour, kRightToLeft, 10, 10, 0, uint16_t(1800 + colour + 7), 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    WriterB b;
    b.align[3] = c.monoBidi;
    b.align[2] = c.colourBidi;
    b.page.dwResolutionCode = c.res;
    b.open();
    TestSwathB s(c.pen, c.dir, 1000);
    s.d.dwNextPen = kPenBlack;  // a different next swath: its end must not be taken
    s.d.wNextEnd = 4000;
    b.output(s);
    EXPECT_EQ(b.sink.calls.at(0), (Bytes{0x1B, 0x2A, 0x05, 0x05, uint8_t(c.want >> 8), uint8_t(c.want),
                                         uint8_t(c.dir), c.penByte, c.resByte}));
  }
}

// At 600 dpi a black swath too dense for one pass prints as two: the odd rows
// first, the even rows with no advance after.
TEST(CommandWriterB, DenseBlackSwathPrintsInTwoPasses) {
  WriterB b;
  b.open();
  TestSwathB s(kPenBlack, kLeftToRight, 1000);
  s.d.wRows = 600;
  for (size_t k = 0; k < 600; ++k) std::fill_n(s.blackRow(k), 80, uint8_t(0xFF));
  s.d.dwAdvanceBefore = 80;
  b.output(s);
  ASSERT_EQ(b.calls({0x1B, 0x2A, 0x14, 0x00}).size(), 2u);
  std::vector<Bytes> data;
  for (size_t i = 0; i + 1 < b.sink.calls.size(); ++i)
    if (b.sink.calls[i].size() == 16 && b.sink.calls[i][3] == 0x01) data.push_back(b.sink.calls[i + 1]);
  ASSERT_EQ(data.size(), 4u);  // 600 rows: 300 + 300, twice
  auto row = [&](size_t pass, size_t k) { return data[2 * pass + k / 300][k % 300 * 80]; };
  for (size_t k = 0; k < 600; ++k) {
    EXPECT_EQ(row(0, k), k % 2 ? 0xFF : 0) << k;
    EXPECT_EQ(row(1, k), k % 2 ? 0 : 0xFF) << k;
  }
  // One advance only: the second pass has none of its own.
  EXPECT_EQ(b.calls({0x1B, 0x2A, 0x07, 0x64}).size(), 1u);
  EXPECT_TRUE(b.calls({0x1B, 0x2A, 0x03}).empty());

  // A window may hold 97,920 set bits (153 full rows of 640); one more row splits.
  for (size_t full : {153u, 154u}) {
    WriterB b2;
    b2.open();
    TestSwathB t(kPenBlack, kLeftToRight, 0);
    t.d.wRows = 600;
    for (size_t k = 0; k < full; ++k) std::fill_n(t.blackRow(k), 80, uint8_t(0xFF));
    b2.output(t);
    EXPECT_EQ(b2.calls({0x1B, 0x2A, 0x14, 0x00}).size(), full == 153 ? 1u : 2u);
  }
}

TEST(CommandWriterB, SplitWithoutASplitCopyLeavesTheSwathWhole) {
  WriterB b;
  b.startDoc();  // no page yet: no split copy
  TestSwathB s(kPenBlack, kLeftToRight, 0);
  std::fill(s.buffer.begin(), s.buffer.end(), 0x5A);
  b.w->SplitSwath(s.d, kSwathBytesB, kMarginBytesB);
  EXPECT_TRUE(std::all_of(s.buffer.begin(), s.buffer.end(), [](uint8_t v) { return v == 0x5A; }));
}

TEST(CommandWriterB, SpecialMediaSwitchesOnceAndOff) {
  WriterB b;
  b.page.dwMediaTypeClass = 2;
  b.startDoc();
  std::vector<size_t> switches;
  for (DWORD media : {2u, 2u, 0u, 0u}) {
    b.page.dwMediaTypeClass = media;
    b.sink.clear();
    b.startPage();
    TestSwathB s(kPenBlack, kLeftToRight, 1000);
    b.output(s);
    const auto y = b.calls({0x1B, 0x2A, 0x07, 'y'});
    switches.push_back(y.size() ? y[0][4] + 1 : 0);
  }
  EXPECT_EQ(switches, (std::vector<size_t>{2, 0, 1, 0}));  // on, -, off, -
}

}  // namespace
}  // namespace qv::formatter::testing
