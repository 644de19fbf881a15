#include "protocol_a/command_writer_a.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "support/protocol_a_stream.h"
#include "support/writer_a_document.h"

namespace qv::formatter {
namespace {

using testing::Bytes;
using testing::kSwathBufferBytes;
using testing::only;
using testing::Sink;
using testing::splitStream;
using testing::Token;
using testing::WriterA;
namespace pa = protocol_a;

// A swath at 2000 whose next swath runs the other way.
struct Swath : testing::TestSwath {
  Swath(DWORD pen, uint8_t groupBytes, size_t groups, DWORD dir) : TestSwath(pen, groupBytes, groups, dir, 2000) {
    EXPECT_LE((groups + 2 * testing::kMarginGroups) * groupBytes, kSwathBufferBytes);
    d.dwNextDirection = dir == kLeftToRight ? kRightToLeft : kLeftToRight;
  }
};

TEST(CommandWriterA, FirstPageCarriesHeaderDocumentBlockAndServiceInOneFlush) {
  struct Case {
    const char* name;
    DWORD printMode;
    Bytes service;
    std::vector<uint8_t> channels;
    uint32_t secondCount;
  };
  const Case cases[] = {
      // 1B 30 | B/32=0C A/32=13 D/32=18 C/32=4B | 0x90|E=2 | sum
      {"black pen", 12, {0x1B, 0x30, 0x0C, 0x13, 0x18, 0x4B, 0x92, 0x44}, {4}, 199680},
      {"photo pen", 15, {0x1B, 0x30, 0x13, 0x13, 0x4B, 0x4B, 0x92, 0x7E}, {5, 6, 7}, 173056},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA wr;
    wr.page.dwPrintMode = c.printMode;
    wr.page.wLeftMargin = 10;
    wr.page.wTopMargin = 20;
    wr.startDoc();
    EXPECT_TRUE(wr.sink.calls.empty()) << "nothing leaves before the first page";
    wr.startPage(1234);
    ASSERT_EQ(wr.sink.calls.size(), 2u);
    const Bytes& header = wr.sink.calls[0];
    const uint8_t modeA = c.printMode == 12 ? 4 : 6;
    // Left offset 10 × 16 − 40 = 120, /4 = 30; top 20 × 4 + 5 = 85, /2 = 42.
    const Bytes wantHeader = {0x1B, 0x2F, 0x81, 0x00, 0x20, 'N', 'V', 0,  uint8_t(c.printMode), 0, 0xD2, 0x04,
                              modeA, 0,    0xC0, 0x12, 0xC8, 0x19, 1,   0,  30,  0,  42, 0,
                              7,     0,    7,    0,    10,   0,    10,  0};
    EXPECT_EQ(header, wantHeader);
    EXPECT_EQ(wr.page.wLeftMargin, 160) << "the caller's margin is scaled in place";

    const Bytes& flush = wr.sink.calls[1];
    ASSERT_EQ(flush.size(), 8 + kDownloadBlockBytes + 8 + 8 * (3 + c.channels.size()));
    EXPECT_EQ(Bytes(flush.begin(), flush.begin() + 8), (Bytes{0x1B, 0x2A, 0x80, 0, 0, 0, 0, 0xAA}));
    const auto block = downloadBlock(model(ModelId::kf));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), flush.begin() + 8));
    EXPECT_EQ(flush[8], 0x1B) << "the block begins with an escape of its own";
    size_t at = 8 + kDownloadBlockBytes;
    EXPECT_EQ(Bytes(flush.begin() + at, flush.begin() + at + 8), c.service);
    at += 8;
    // 1B 80 ch | 00 02 A4 00 (173,056) | sum
    for (uint8_t ch = 1; ch <= 3; ++ch, at += 8)
      EXPECT_EQ(Bytes(flush.begin() + at, flush.begin() + at + 8),
                (Bytes{0x1B, 0x80, ch, 0x00, 0x02, 0xA4, 0x00, uint8_t(0x80 + ch + 0x02 + 0xA4)}));
    for (uint8_t ch : c.channels) {
      Token t{Bytes(flush.begin() + at, flush.begin() + at + 8), {}};
      EXPECT_EQ(t.cmd(), 0x80);
      EXPECT_EQ(t.p(1), ch);
      EXPECT_EQ(t.u32(), c.secondCount);
      at += 8;
    }
  }
  // The black case's fourth channel, byte by byte: 1B 80 04 | 00 03 0C 00 | 93.
  WriterA wr;
  wr.startDoc();
  wr.startPage();
  const Bytes& f = wr.sink.calls[1];
  EXPECT_EQ(Bytes(f.end() - 8, f.end()), (Bytes{0x1B, 0x80, 0x04, 0x00, 0x03, 0x0C, 0x00, 0x93}));
}

TEST(CommandWriterA, ParkSequenceByPrinterId) {
  const Bytes home = {0x1B, 0x33, 0, 0, 0, 0, 0, 0x33};
  const Bytes park = {0x1B, 0x32, 0x0C, 0x0C, 0, 0, 0, 0x4A};
  struct Case {
    uint8_t id;
    Bytes move;
  };
  const Case cases[] = {{0, {0x1B, 0x31, 0x04, 0x07, 0xA5, 0, 0, 0xE1}},
                        {2, {0x1B, 0x31, 0x04, 0x07, 0xA5, 0, 0, 0xE1}},
                        {1, {0x1B, 0x31, 0x04, 0x08, 0x21, 0, 0, 0x5E}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.id));
    WriterA wr(c.id);
    wr.open();
    wr.w->Park(&wr.sink);
    ASSERT_EQ(wr.sink.calls.size(), 1u);
    Bytes want = home;
    for (const Bytes* b : {&c.move, &park, &home}) want.insert(want.end(), b->begin(), b->end());
    EXPECT_EQ(wr.sink.calls[0], want);
  }
}

Swath blackSwath(size_t groups = 4) {
  Swath s(kPenBlack, 26, groups, kLeftToRight);
  for (size_t g = 0; g < groups; ++g) s.group(g)[g % 26] = 0x81;
  s.d.dwDots[0] = 2 * uint32_t(groups);
  return s;
}

TEST(CommandWriterA, LongPaperAdvancesAreSplit) {
  struct Case {
    uint32_t rows;
    std::vector<uint16_t> units;
  };
  const Case cases[] = {{0xFFFF, {0xFFFF}},
                        {0x10000, {0x8000, 0x8000}},
                        {0x1FFFD, {0xFFFE, 0xFFFF}},
                        {0x20000, {0xFFFF, 0x8000, 0x8001}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    WriterA wr;
    wr.open();
    Swath first = blackSwath();
    wr.output(first);
    wr.sink.clear();
    Swath second = blackSwath();
    second.d.dwAdvanceBefore = c.rows;
    wr.output(second);
    std::vector<uint16_t> got;
    for (const Token& t : only(wr.tokens(), pa::kPaperAdvance)) {
      EXPECT_EQ(t.p(1), 0x80);
      got.push_back(t.w23());
    }
    EXPECT_EQ(got, c.units);
  }
}

TEST(CommandWriterA, AdvanceAndMoveCarriesItsExcessIntoTheNextPaperAdvance) {
  WriterA wr;
  wr.open();
  Swath first = blackSwath();
  first.d.dwAdvanceAfter = 0x10000;
  wr.output(first);
  const auto moves = only(wr.tokens(), pa::kAdvanceAndMove);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].w45(), 0x8000);
  wr.sink.clear();
  Swath second = blackSwath();
  second.d.dwAdvanceBefore = 0x10;
  wr.output(second);
  const auto advances = only(wr.tokens(), pa::kPaperAdvance);
  ASSERT_EQ(advances.size(), 1u);
  EXPECT_EQ(advances[0].w23(), 0x8010);
}

// Sets `dots` bits in the first 600-group window of a swath.
void fillDots(Swath& s, uint32_t dots) {
  uint8_t* p = s.d.pData;
  for (; dots >= 8; dots -= 8) *p++ = 0xFF;
  if (dots) *p = uint8_t(0xFF00 >> dots);
}

TEST(CommandWriterA, DensityCheckSplitsOverDenseBlackSwathsOnly) {
  struct Case {
    const char* name;
    DWORD pen;
    uint8_t groupBytes;
    uint32_t dots;
    size_t blocks;
  };
  const Case cases[] = {{"black at the limit", kPenBlack, 26, 62400, 1},
                        {"black one above", kPenBlack, 26, 62401, 2},
                        {"photo one above", kPenPhoto, 24, 57601, 2},
                        {"photo at the limit", kPenPhoto, 24, 57600, 1},
                        {"colour, solid", kPenColour, 24, 600 * 24 * 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA wr;
    wr.page.dwPrintMode = c.pen == kPenPhoto ? 15 : 12;
    wr.open();
    Swath s(c.pen, c.groupBytes, 700, kLeftToRight);
    s.d.bCompressible = 1;
    fillDots(s, c.dots);
    const Bytes before = s.data();
    wr.output(s);
    const auto blocks = only(wr.tokens(), pa::kRasterBlock);
    ASSERT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(only(wr.tokens(), pa::kDotsFired).size(), c.pen == kPenBlack ? 1u : 3u)
        << "a split swath reports its dots once, not once per half";
    if (c.blocks != 2) continue;
    // The halves are complementary checkerboards that together print every dot once.
    Bytes halves[2];
    for (int h = 0; h < 2; ++h) {
      const Token& b = blocks[h];
      halves[h].resize(size_t{s.d.wGroupCount} * c.groupBytes);
      if (b.p(1) & pa::kRasterCompressedFlag)
        ASSERT_TRUE(expandByteGroups(b.data, c.groupBytes, s.d.wGroupCount, false, halves[h]));
      else
        halves[h] = b.data;
    }
    for (size_t i = 0; i < before.size(); ++i) {
      ASSERT_EQ(halves[0][i] & halves[1][i], 0) << i;
      ASSERT_EQ(halves[0][i] | halves[1][i], before[i]) << i;
    }
    // The advance goes with the second half.
    const auto moves = only(wr.tokens(), pa::kAdvanceAndMove);
    ASSERT_EQ(moves.size(), 2u);
  }
}

// A colour swath at resolution code 10 whose coding is exactly `coded` bytes:
// each 24-byte group of k alternating non-zero bytes codes as 4 + k.
Swath special1200Swath(uint32_t coded) {
  constexpr size_t kGroups = 6000;
  Swath s(kPenColour, 24, kGroups, kLeftToRight);
  s.d.bCompressible = 1;
  const uint32_t base = 4 * (kGroups + 2) + 15 * kGroups;  // + 2 blank extra groups
  uint32_t extra = coded - base;
  for (size_t g = 0; g < kGroups; ++g) {
    const size_t k = 15 + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    for (size_t i = 0; i < k; ++i) s.group(g)[i] = (i % 2) ? 0x11 : 0x22;
  }
  return s;
}

TEST(CommandWriterA, Special1200SendsCompressedBelowTheLimitAndSplitsAbove) {
  for (uint32_t coded : {115140u, 115141u}) {
    SCOPED_TRACE(coded);
    WriterA wr(1);
    wr.page.dwResolutionCode = 10;
    wr.page.dwPrintMode = 11;
    wr.open();
    Swath s = special1200Swath(coded);
    wr.output(s);
    const auto blocks = only(wr.tokens(), pa::kRasterBlock);
    if (coded == 115140) {
      ASSERT_EQ(blocks.size(), 1u);
      EXPECT_EQ(blocks[0].p(1), 0x40 | (115140 >> 16));
      EXPECT_EQ(blocks[0].w23(), 115140 & 0xFFFF);
    } else {
      EXPECT_EQ(blocks.size(), 2u);
    }
  }
}

TEST(CommandWriterA, RightToLeftSwathsArriveLastGroupFirst) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    WriterA wr;
    wr.open();
    Swath s(kPenBlack, 26, 5, kRightToLeft);
    s.d.bCompressible = compress;
    for (size_t g = 0; g < 5; ++g) std::fill_n(s.group(g), 2, uint8_t(g + 1));
    const Bytes groups = s.data();
    wr.output(s);
    const auto blocks = only(wr.tokens(), pa::kRasterBlock);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(bool(blocks[0].p(1) & pa::kRasterCompressedFlag), compress);
    // A blank extra group enters in front of the swath; reversed, it comes last.
    Bytes want;
    for (size_t g = 5; g-- > 0;) want.insert(want.end(), groups.begin() + g * 26, groups.begin() + (g + 1) * 26);
    want.insert(want.end(), 26, 0);
    Bytes got = blocks[0].data;
    if (compress) {
      got.assign(want.size(), 0xEE);
      ASSERT_TRUE(expandByteGroups(blocks[0].data, 26, 6, false, got));
    }
    EXPECT_EQ(got, want);
  }
}

TEST(CommandWriterA, DocumentEndsWithEndUnitUnlessAborted) {
  for (BYTE abort : {0, 1}) {
    SCOPED_TRACE(int(abort));
    WriterA wr;
    wr.open();
    Swath s = blackSwath();
    wr.output(s);
    wr.w->EndPage(&wr.sink);
    wr.w->EndDoc(&wr.sink, abort);
    const Bytes all = wr.sink.all();
    const Bytes last(all.end() - 8, all.end());
    const Bytes home = {0x1B, 0x33, 0, 0, 0, 0, 0, 0x33};
    const Bytes end = {0x1B, 0x2A, 0x82, 0, 0, 0, 0, 0xAC};
    EXPECT_EQ(last, abort ? home : end);
    // Nothing more leaves once the document is closed.
    const size_t calls = wr.sink.calls.size();
    wr.w->EndDoc(&wr.sink, 0);
    wr.w->EndPage(&wr.sink);
    EXPECT_EQ(wr.sink.calls.size(), calls);
  }
}

TEST(CommandWriterA, ColourBidirectionalValueDoesNotDriftOverPages) {
  WriterA wr;
  wr.page.dwMediaTypeClass = 2;  // lowered by one at 600 dpi on this media
  wr.startDoc();
  for (int page = 0; page < 15; ++page) {
    wr.sink.clear();
    wr.startPage();
    EXPECT_EQ(wr.sink.calls[0][28], 9) << "page " << page;
    wr.w->EndPage(&wr.sink);
  }
  wr.page.dwMediaTypeClass = 0;
  wr.sink.clear();
  wr.startPage();
  EXPECT_EQ(wr.sink.calls[0][28], 10) << "other media get the document's value back";
}

TEST(CommandWriterA, FailedStartPageNeverSplitsThroughAMissingCopy) {
  WriterA wr;
  wr.startDoc();
  wr.sink.clear();
  platform::heap::failAllocation(1);
  EXPECT_EQ(wr.w->StartPage(wr.page, &wr.sink, Sink::write, 600), -1);
  platform::heap::failAllocation(0);
  EXPECT_TRUE(wr.sink.calls.empty()) << "not even the page header";
  Swath s(kPenBlack, 26, 700, kLeftToRight);
  fillDots(s, 62401);
  const Bytes before = s.data();
  wr.output(s);
  const auto blocks = only(wr.tokens(), pa::kRasterBlock);
  ASSERT_EQ(blocks.size(), 1u) << "printed whole";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), blocks[0].data.begin()));
}

TEST(CommandWriterA, NegativeLeftOffsetIsComputedSignedAndSentModulo65536) {
  WriterA wr;  // printer id 0: carriage offset −40 with a zero left margin
  wr.startDoc();
  wr.startPage();
  EXPECT_EQ(wr.sink.calls[0][20], 0xF6) << "−40 / 4 = −10";
  EXPECT_EQ(wr.sink.calls[0][21], 0xFF);
  wr.sink.clear();
  Swath s = blackSwath();
  s.d.wStart = s.d.wNextStart = 8;  // 8 − 40 = −32
  s.d.wEnd = s.d.wNextEnd = 8 + 3 * 8;
  wr.output(s);
  const auto toks = wr.tokens();
  // pos = −32 + column origin 18,332 + pen offset 3,024 = 21,324.
  const auto raster = only(toks, pa::kRasterBlock);
  ASSERT_EQ(raster.size(), 1u);
  EXPECT_EQ(raster[0].w45(), 21324);
  // The travel runs on to where the next, right-to-left swath starts:
  // pos(−8, right to left) = −8 + 18,332 + 3,024 + 4 × (12 + 10) − 40 = 21,396,
  // plus the 1,600 ramp = 22,996, rounded up to 719 × 32. Sixteen-bit
  // arithmetic would have put it past 65,536.
  const auto swath = only(toks, pa::kPrintSwath);
  ASSERT_EQ(swath.size(), 1u);
  EXPECT_EQ(swath[0].w45(), 719);
  EXPECT_EQ(swath[0].w23(), 5) << "four groups and one extra";
}

// The carriage offset is the printer's own: −40 for id 0, 25 for id 2, 56 for
// id 1 and its second id 3; an unknown id prints as id 0. It moves the page
// header's left offset (offset / 4) and every raster start position.
TEST(CommandWriterA, CarriageOffsetByPrinterId) {
  struct Case {
    uint8_t id;
    int16_t headerLeft;
    uint16_t rasterStart;  // column 8 + offset + column origin + black pen offset
  };
  const Case cases[] = {
      {0, -10, 8 - 40 + 18332 + 3024},
      {2, 6, 8 + 25 + 18332 + 3024},
      {1, 14, 8 + 56 + 20269 + 4240},
      {3, 14, 8 + 56 + 20269 + 4240},
      {7, -10, 8 - 40 + 18332 + 3024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.id});
    WriterA wr(c.id);
    wr.startDoc();
    wr.startPage();
    const Bytes& header = wr.sink.calls[0];
    EXPECT_EQ(static_cast<int16_t>(header[20] | header[21] << 8), c.headerLeft);
    wr.sink.clear();
    Swath s = blackSwath();
    s.d.wStart = s.d.wNextStart = 8;
    s.d.wEnd = s.d.wNextEnd = 8 + 3 * 8;
    wr.output(s);
    const auto raster = only(wr.tokens(), pa::kRasterBlock);
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(raster[0].w45(), c.rasterStart);
  }
}

TEST(CommandWriterA, FullCommandBufferIsFlushedNotOverrun) {
  WriterA wr;
  wr.startDoc();
  wr.startDoc();  // a second start appends another block: more than the buffer holds
  wr.startPage();
  // Every buffered byte arrives, in order, in calls no larger than the buffer;
  // the page header is the one call of 32 bytes.
  Bytes buffered;
  for (const Bytes& c : wr.sink.calls) {
    EXPECT_LE(c.size(), CommandWriterA::kCommandBufferBytes);
    if (c.size() != pa::kPageHeaderBytes) buffered.insert(buffered.end(), c.begin(), c.end());
  }
  const Bytes start = {0x1B, 0x2A, 0x80, 0, 0, 0, 0, 0xAA};
  const auto block = downloadBlock(model(ModelId::kf));
  Bytes want;
  for (int i = 0; i < 2; ++i) {
    want.insert(want.end(), start.begin(), start.end());
    want.insert(want.end(), block.begin(), block.end());
  }
  ASSERT_EQ(buffered.size(), want.size() + 5 * 8) << "both blocks and the service sequence";
  EXPECT_TRUE(std::equal(want.begin(), want.end(), buffered.begin()));
}

TEST(CommandWriterA, EmptySwathOnlyAdvancesThePaper) {
  WriterA wr;
  wr.open();
  Swath s = blackSwath();
  s.d.wEnd = 0;
  s.d.wStart = 5000;
  s.d.dwAdvanceAfter = 40;
  wr.output(s);
  const auto toks = wr.tokens();
  EXPECT_TRUE(only(toks, pa::kRasterBlock).empty());
  const auto adv = only(toks, pa::kPaperAdvance);
  ASSERT_EQ(adv.size(), 1u);
  EXPECT_EQ(adv[0].w23(), 40);
}

TEST(CommandWriterA, PrinterId1EjectsEveryPageDespiteAJoinFlag) {
  for (uint8_t id : {0, 1}) {
    SCOPED_TRACE(int(id));
    WriterA wr(id);
    wr.page.bJoinPages = 1;
    wr.startDoc();
    wr.startPage();
    EXPECT_EQ(wr.page.bJoinPages, id == 1 ? 0 : 1) << "forced off in the caller's record too";
    Swath s = blackSwath();
    wr.output(s);
    wr.sink.clear();
    wr.w->EndPage(&wr.sink);
    // An ejected page ends with the paper position (600 dpi: carriage return first).
    EXPECT_EQ(only(wr.tokens(), pa::kPaperPosition).size(), id == 1 ? 1u : 0u);
  }
}

TEST(CommandWriterA, ServiceDueLateInAPageIsDoneByTheNextStartPage) {
  WriterA wr;
  wr.open();
  Swath s = blackSwath();
  s.d.dwDots[0] = 10000000;     // beyond the black pen's 9,984,000-dot limit
  s.d.dwAdvanceBefore = 5000;   // past two thirds of the 6,600-row page
  wr.output(s);
  EXPECT_TRUE(only(wr.tokens(), pa::kService).empty());
  wr.w->EndPage(&wr.sink);
  wr.sink.clear();
  wr.startPage();

  // B 384, A 608, D 384, C 608, counts F 1 and E 1: 1B 30 0C 13 0C 13 91 | sum.
  const auto service = only(splitStream(wr.sink.calls.at(1)), pa::kService);
  ASSERT_EQ(service.size(), 1u);
  EXPECT_EQ(service[0].head, (Bytes{0x1B, 0x30, 0x0C, 0x13, 0x0C, 0x13, 0x91, 0xFF}));
  // Without a pending service a later page starts without one.
  wr.w->EndPage(&wr.sink);
  wr.sink.clear();
  wr.startPage();
  EXPECT_EQ(wr.sink.calls.size(), 1u) << "the page header alone";
}

TEST(CommandWriterA, UnknownModelsHaveNoWriter) {
  EXPECT_EQ(createCommandWriterA(model(ModelId::rh)), nullptr);
  EXPECT_NE(downloadBlock(model(ModelId::kd)).size(), 0u);
  const auto kd = downloadBlock(model(ModelId::kd));
  const auto kf = downloadBlock(model(ModelId::kf));
  EXPECT_FALSE(std::equal(kd.begin(), kd.end(), kf.begin())) << "each model carries its own block";
  // 1B 5F | "kd" | body length | body | 32-bit sum of the body.
  for (const auto& [block, letters] : {std::pair{kd, "kd"}, std::pair{kf, "kf"}}) {
    ASSERT_EQ(block.size(), kDownloadBlockBytes);
    EXPECT_EQ(block[0], 0x1B);
    EXPECT_EQ(block[1], 0x5F);
    EXPECT_EQ(block[2], letters[0]);
    EXPECT_EQ(block[3], letters[1]);
    const uint32_t n = uint32_t(block[4]) << 24 | block[5] << 16 | block[6] << 8 | block[7];
    ASSERT_EQ(n, kDownloadBlockBytes - 12);
    uint32_t sum = 0;
    for (size_t i = 8; i < 8 + n; ++i) sum += block[i];
    const uint8_t* t = block.data() + 8 + n;
    EXPECT_EQ(sum, uint32_t(t[0]) << 24 | t[1] << 16 | t[2] << 8 | t[3]);
  }
}

}  // namespace
}  // namespace qv::formatter
