#include "protocol_a/command_writer_a2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "global_memory.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "support/protocol_a_stream.h"
#include "support/writer_a_document.h"

namespace qv::formatter {
namespace {

using testing::Bytes;
using testing::kSwathBufferBytes;
using testing::Sink;
using testing::TestSwath;

constexpr size_t kBlockBytes = 63692;

// One unit of an rn/rt stream and the data that follows it.
struct Unit {
  Bytes head, data;
  uint8_t cmd() const { return head[1]; }
  uint8_t p(int i) const { return head[1 + i]; }
  uint16_t w23() const { return uint16_t(head[3] << 8 | head[4]); }
  uint16_t w45() const { return uint16_t(head[5] << 8 | head[6]); }
};

std::vector<Unit> splitA2(const Bytes& s) {
  std::vector<Unit> out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t n = s[at + 1] == 0x2F ? protocol_a::kPageHeaderBytes : protocol_a::kUnitBytes;
    EXPECT_LE(at + n, s.size());
    if (at + n > s.size()) break;
    Unit u{Bytes(s.begin() + at, s.begin() + at + n), {}};
    EXPECT_EQ(u.head[0], 0x1B) << "at " << at;
    if (n == protocol_a::kUnitBytes) {
      EXPECT_EQ(protocol_a::unitChecksum(u.head.data()), u.head[7]) << "at " << at;
    }
    at += n;
    size_t extra = 0;
    if (u.cmd() == 0x2A && u.p(1) == 0x80) extra = kBlockBytes;
    if (u.cmd() == 0x43) extra = size_t{u.p(1)} << 16 | size_t{u.p(2)} << 8 | u.p(3);
    EXPECT_LE(at + extra, s.size());
    extra = std::min(extra, s.size() - at);
    u.data.assign(s.begin() + at, s.begin() + at + extra);
    at += extra;
    out.push_back(std::move(u));
  }
  return out;
}

std::vector<Unit> only(const std::vector<Unit>& all, std::initializer_list<uint8_t> cmds) {
  std::vector<Unit> r;
  for (const Unit& u : all)
    if (std::find(cmds.begin(), cmds.end(), u.cmd()) != cmds.end()) r.push_back(u);
  return r;
}

struct WriterA2 {
  Sink sink;
  CommandWriter* w = createCommandWriterA2(model(ModelId::rt));
  std::array<BYTE, kAlignmentRecordBytes> align{10, 10, 9, 11, 7, 8, 10, 10, 10, 10, 10, 10, 0};
  PageSetup page{};

  WriterA2() {
    page.dwPageLength = 3300;
    page.dwPrintMode = 12;
    page.dwResolutionCode = 1;
    page.dwSwathBufferSize = kSwathBufferBytes;
  }
  ~WriterA2() { globalDelete(w); }
  WriterA2(const WriterA2&) = delete;
  WriterA2& operator=(const WriterA2&) = delete;
  CommandWriterA2& a2() { return *static_cast<CommandWriterA2*>(w); }

  void startDoc() { ASSERT_EQ(w->StartDoc(align.data(), &sink, Sink::write, 0), 0); }
  void startPage(WORD lineBytes = 600) { ASSERT_EQ(w->StartPage(page, &sink, Sink::write, lineBytes), 0); }
  void open() {
    startDoc();
    startPage();
    sink.clear();
  }
  void output(TestSwath& s) { w->OutputSwath(s.d, &sink, 600, 4); }
  std::vector<Unit> units() const { return splitA2(sink.all()); }
};

void fillDots(TestSwath& s, uint32_t dots) {
  for (uint32_t i = 0; i < dots; ++i) s.d.pData[i / 8] |= uint8_t(0x80 >> (i % 8));
}

TEST(CommandWriterA2, ModelsWithTheWriter) {
  for (ModelId m : {ModelId::rn, ModelId::rt}) {
    CommandWriter* w = createCommandWriterA2(model(m));
    EXPECT_NE(w, nullptr);
    globalDelete(w);
  }
  EXPECT_EQ(createCommandWriterA2(model(ModelId::kd)), nullptr);
}

TEST(CommandWriterA2, FirstPageFlushCarriesDocumentBlockPageStartAndService) {
  WriterA2 wr;
  wr.page.dwPrintMode = 10;
  wr.page.dwResolutionCode = 2;
  wr.page.wTopMargin = 10;
  wr.page.wLeftMargin = 5;
  wr.startDoc();
  EXPECT_TRUE(wr.sink.calls.empty()) << "nothing leaves before the first page";
  wr.startPage(1234);
  ASSERT_EQ(wr.sink.calls.size(), 2u);
  // Top 10 × 4 + 68 + 36 = 144, /2 = 72; left 5 × 8 + 248 = 288, /4 = 72.
  // Colour bidi 9 is lowered by one at resolution code 2 on media class 0.
  const Bytes wantHeader = {0x1B, 0x2F, 0x81, 0x00, 0x20, 'K', 'E', 0, 10, 0, 0xD2, 0x04, 1, 0, 0xC0, 0x12,
                            0xC8, 0x19, 1,    0,    72,   0,   72,  0, 8,  0, 7,    0,    8, 0, 11,   0};
  EXPECT_EQ(wr.sink.calls[0], wantHeader);
  EXPECT_EQ(wr.page.wLeftMargin, 40) << "the caller's margin is scaled in place";

  const Bytes& flush = wr.sink.calls[1];
  ASSERT_EQ(flush.size(), 63748u);
  EXPECT_EQ(Bytes(flush.begin(), flush.begin() + 8), (Bytes{0x1B, 0x2A, 0x80, 0, 0, 0, 0, 0xAA}));
  const auto block = downloadBlock(model(ModelId::rn));
  ASSERT_EQ(block.size(), kBlockBytes);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), flush.begin() + 8));
  size_t at = 8 + kBlockBytes;
  auto next = [&] {
    Bytes u(flush.begin() + at, flush.begin() + at + 8);
    at += 8;
    return u;
  };
  EXPECT_EQ(next(), (Bytes{0x1B, 0x63, 0x00, 0x00, 0xC8, 0x01, 0x72, 0x9E}));
  // B/32 = 0C, A/32 = 13, D/32 = 18, C/32 = 4B, F = 1 and E = 2.
  EXPECT_EQ(next(), (Bytes{0x1B, 0x30, 0x0C, 0x13, 0x18, 0x4B, 0x92, 0x44}));
  // ((608 + 2 × 2400) / 2) × 64 = 173,056; ((384 + 2 × 768) / 2) × 208 = 199,680.
  for (uint8_t ch = 1; ch <= 3; ++ch)
    EXPECT_EQ(next(), (Bytes{0x1B, 0x80, ch, 0x00, 0x02, 0xA4, 0x00, uint8_t(0x80 + ch + 0x02 + 0xA4)}));
  EXPECT_EQ(next(), (Bytes{0x1B, 0x80, 0x04, 0x00, 0x03, 0x0C, 0x00, uint8_t(0x80 + 4 + 3 + 0x0C)}));

  // The first swath selects the print mode and adds the top offset to its advance.
  wr.sink.clear();
  TestSwath s(kPenBlack, 26, 40, kLeftToRight, 2000);
  s.d.dwAdvanceBefore = 6;
  wr.output(s);
  const auto units = wr.units();
  ASSERT_GE(units.size(), 2u);
  EXPECT_EQ(units[0].head, (Bytes{0x1B, 0x21, 0, 0, 0, 0, 0, 0x21}));
  EXPECT_EQ(units[1].head, (Bytes{0x1B, 0x23, 0x80, 0x00, 150, 0, 0, uint8_t(0x23 + 0x80 + 150)}));

  // Later pages start without a service.
  wr.w->EndPage(&wr.sink);
  wr.sink.clear();
  wr.startPage();
  ASSERT_EQ(wr.sink.calls.size(), 2u);
  EXPECT_EQ(wr.sink.calls[1], (Bytes{0x1B, 0x63, 0x00, 0x00, 0xC8, 0x01, 0x72, 0x9E}));
}

TEST(CommandWriterA2, RawAndCompressedSwathsAnnounceThemselves) {
  struct Case {
    const char* name;
    bool noisy;
    DWORD dir;
    uint8_t swathCommand;
  };
  const Case cases[] = {
      {"compressible, left to right", false, kLeftToRight, 0x40},
      {"compressible, right to left", false, kRightToLeft, 0x40},
      {"noise, left to right", true, kLeftToRight, 0x41},
      {"noise, right to left", true, kRightToLeft, 0x41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA2 wr;
    wr.open();
    TestSwath s(kPenColour, 8, 300, c.dir, 3000);
    uint32_t x = 12345;
    for (size_t i = 0; i < 300 * 8; ++i) {
      x = x * 1103515245u + 12345u;
      s.d.pData[i] = c.noisy ? uint8_t(x >> 23) : (i % 64 == 0 ? 0x81 : 0);
    }
    s.d.bCompressible = 1;
    const Bytes raw = s.data();
    wr.output(s);
    const auto units = wr.units();
    const auto swaths = only(units, {0x40, 0x41});
    const auto blocks = only(units, {0x43});
    ASSERT_EQ(swaths.size(), 1u);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(swaths[0].cmd(), c.swathCommand);
    EXPECT_EQ(swaths[0].w23(), 300);
    Bytes got(raw.size());
    if (c.swathCommand == 0x40) {
      const ExpandResult r = expandByteGroups(blocks[0].data, 8, 300, false, got);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.consumed, blocks[0].data.size());
    } else {
      got = blocks[0].data;
    }
    // Both arrive in walking order: last group first from right to left.
    if (c.dir == kRightToLeft)
      for (size_t i = 0, j = 299; i < j; ++i, --j) std::swap_ranges(got.begin() + i * 8, got.begin() + i * 8 + 8, got.begin() + j * 8);
    EXPECT_EQ(got, raw);
  }
}

TEST(CommandWriterA2, DensityBitsTopOutAtLevelSeven) {
  struct Case {
    DWORD pen;
    DWORD dots;
    uint8_t bits;
  };
  const Case cases[] = {
      {kPenBlack, 62607, 0x00},  {kPenBlack, 62608, 0x02},   {kPenBlack, 62608 * 6, 0x0C},
      {kPenBlack, 438255, 0x0C}, {kPenBlack, 438256, 0x0E},  {kPenBlack, 4000000, 0x0E}, {kPenColour, 57792, 0x02},
      {kPenColour, 404543, 0x0C}, {kPenColour, 404544, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.dots) + (c.pen == kPenBlack ? " black" : " colour"));
    WriterA2 wr;
    wr.open();
    TestSwath s(c.pen, c.pen == kPenBlack ? 26 : 8, 20, kLeftToRight, 3000);
    s.d.dwDots[0] = c.dots;
    wr.output(s);
    const auto swaths = only(wr.units(), {0x40, 0x41});
    ASSERT_EQ(swaths.size(), 1u);
    EXPECT_EQ(swaths[0].p(1) & 0x0E, c.bits);
  }
}

TEST(CommandWriterA2, ServiceMovesAFarCarriageToTheStationFirst) {
  const Bytes service = {0x1B, 0x30, 0x0C, 0x13, 0x18, 0x4B, 0x92, 0x44};
  for (int32_t at : {13186, 13187}) {
    SCOPED_TRACE(at);
    WriterA2 wr;
    wr.startDoc();
    wr.startPage();
    wr.sink.clear();
    wr.a2().carriage().placeAt(at);
    wr.a2().writeServiceSequence();
    wr.w->EndPage(&wr.sink);
    const auto units = wr.units();
    ASSERT_GE(units.size(), 2u);
    if (at == 13187) {
      EXPECT_EQ(units[0].head, (Bytes{0x1B, 0x31, 0x08, 0x01, 0x94, 0x00, 0x00, 0xCE}));
      EXPECT_EQ(units[1].head, service);
    } else {
      EXPECT_EQ(units[0].head, service);
    }
    EXPECT_EQ(wr.a2().carriage().position(), 6466);
  }
}

TEST(CommandWriterA2, EjectAndEndOfDocument) {
  struct Case {
    DWORD sizeClass;
    BYTE abort;
    Bytes eject;
    bool endUnit;
  };
  const Case cases[] = {
      {0, 0, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}, true},
      {3, 0, {0x1B, 0x22, 0x00, 0x41, 0xA0, 0x00, 0x00, 0x03}, true},
      {0, 1, {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83}, false},
  };
  for (const Case& c : cases) {
    WriterA2 wr;
    wr.page.dwMediaSizeClass = c.sizeClass;
    wr.open();
    wr.w->EndPage(&wr.sink);
    wr.w->EndDoc(&wr.sink, c.abort);
    const Bytes all = wr.sink.all();
    const auto units = wr.units();
    EXPECT_EQ(only(units, {0x22}).at(0).head, c.eject);
    EXPECT_EQ(units.at(units.size() - (c.endUnit ? 2 : 1)).head, (Bytes{0x1B, 0x33, 0, 0, 0, 0, 0, 0x33}));
    EXPECT_EQ(Bytes(all.end() - 8, all.end()) == Bytes(protocol_a::kEndOfDocumentUnit, protocol_a::kEndOfDocumentUnit + 8),
              c.endUnit);
    const size_t calls = wr.sink.calls.size();
    wr.w->EndPage(&wr.sink);
    wr.w->EndDoc(&wr.sink, 0);
    EXPECT_EQ(wr.sink.calls.size(), calls) << "nothing leaves a closed document";
  }
}

TEST(CommandWriterA2, OnlyOverDenseBlackWindowsSplit) {
  struct Case {
    DWORD pen;
    uint32_t dots;
    size_t blocks;
  };
  const Case cases[] = {{kPenBlack, 62400, 1}, {kPenBlack, 62401, 2}, {kPenColour, 80000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dots);
    WriterA2 wr;
    wr.open();
    TestSwath s(c.pen, 26, 700, kLeftToRight, 2000);
    s.d.dwAdvanceAfter = 40;
    fillDots(s, c.dots);
    const Bytes before = s.data();
    wr.output(s);
    const auto units = wr.units();
    const auto blocks = only(units, {0x43});
    ASSERT_EQ(blocks.size(), c.blocks);
    const auto moves = only(units, {0x42});
    EXPECT_EQ(moves.back().w45(), 40) << "the advance comes after the last half";
    if (c.blocks == 2) {
      EXPECT_EQ(moves.front().w45(), 0);
      Bytes joined(before.size());
      for (size_t i = 0; i < before.size(); ++i) joined[i] = blocks[0].data[i] | blocks[1].data[i];
      EXPECT_EQ(joined, before) << "the halves together hold every dot";
    }
  }
}

TEST(CommandWriterA2, FailedCopyAllocationIsNotRecorded) {
  WriterA2 wr;
  wr.startDoc();
  wr.startPage();
  wr.w->EndPage(&wr.sink);
  wr.page.dwSwathBufferSize = kSwathBufferBytes * 2;
  platform::heap::failAllocation(1);
  EXPECT_EQ(wr.w->StartPage(wr.page, &wr.sink, Sink::write, 600), -1);
  platform::heap::failAllocation(0);
  wr.page.dwSwathBufferSize = kSwathBufferBytes;
  wr.sink.clear();
  wr.startPage();
  TestSwath s(kPenBlack, 26, 700, kLeftToRight, 2000);
  fillDots(s, 62401);
  wr.output(s);
  EXPECT_EQ(only(wr.units(), {0x43}).size(), 2u) << "the page got a fresh copy to split into";
}

TEST(CommandWriterA2, ColourBidirectionalValueIsDerivedPerPage) {
  struct Case {
    DWORD resolution, mediaType;
    uint8_t docValue, pageValue;
  };
  const Case cases[] = {{1, 2, 9, 7}, {1, 2, 1, 0}, {2, 0, 9, 8}, {4, 2, 0, 0}, {1, 0, 9, 9}, {0, 2, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.resolution) + "/" + ::testing::PrintToString(c.mediaType));
    WriterA2 wr;
    wr.align[2] = c.docValue;
    wr.page.dwResolutionCode = c.resolution;
    wr.page.dwMediaTypeClass = c.mediaType;
    wr.startDoc();
    for (int page = 0; page < 4; ++page) {
      wr.sink.clear();
      wr.startPage();
      EXPECT_EQ(wr.sink.calls[0][28], c.pageValue) << "page " << page;
      wr.w->EndPage(&wr.sink);
    }
  }
}

}  // namespace
}  // namespace qv::formatter
