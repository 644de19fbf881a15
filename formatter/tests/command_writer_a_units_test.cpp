// Protocol-A writer, unit by unit: the values of the print-mode select, page
// start, print-swath and advance-and-move units, the post-swath move plan,
// joined pages, the colour wipe and the split halves, each worked out by hand
// from the printer constants (id 0: column origin 18,332, black pen offset
// 3,024, left service 13,024, right service 62,908, right limit 62,910).
#include <gtest/gtest.h>

#include "protocol_a/command_writer_a.h"
#include "formatter/compression.h"
#include "support/protocol_a_stream.h"
#include "support/writer_a_document.h"

namespace qv::formatter {
namespace {

using testing::Bytes;
using testing::commands;
using testing::only;
using testing::TestSwath;
using testing::Token;
using testing::WriterA;
namespace pa = protocol_a;

TEST(CommandWriterAUnits, PrintModeSelectValue) {
  struct Case {
    const char* name;
    uint8_t id;
    ModelId model;
    DWORD res, sizeClass, typeClass;
    uint8_t want;
  };
  const Case cases[] = {
      {"id 0 plain", 0, ModelId::kf, 1, 0, 0, 0},
      {"id 0 size class 1", 0, ModelId::kf, 1, 1, 0, 1},
      {"id 0 size class 2", 0, ModelId::kf, 1, 2, 0, 1},
      {"id 0 type class 2", 0, ModelId::kf, 1, 0, 2, 0},
      {"id 0 type class 4", 0, ModelId::kf, 1, 0, 4, 1},
      {"id 2 type class 5", 2, ModelId::kf, 1, 0, 5, 1},
      {"id 1 at 600 dpi", 1, ModelId::kf, 1, 0, 0, 1},
      {"id 1 at 300 dpi, type class 1", 1, ModelId::kf, 0, 0, 1, 0},
      {"id 1 at 300 dpi, size class 3", 1, ModelId::kf, 0, 3, 4, 0},
      {"id 1 at 300 dpi, type class 3", 1, ModelId::kf, 0, 0, 3, 1},
      {"id 1 at 300 dpi, type class 2", 1, ModelId::kf, 0, 0, 2, 2},
      {"id 1 size class 1", 1, ModelId::kf, 1, 1, 0, 2},
      {"id 1 type class 5", 1, ModelId::kf, 1, 0, 5, 2},
      {"kd id 1 type class 5", 1, ModelId::kd, 1, 0, 5, 1},
      {"kd id 1 size class 1", 1, ModelId::kd, 1, 1, 0, 2},
      {"kd id 0 size class 1", 0, ModelId::kd, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc(c.id, c.model);
    doc.page.dwResolutionCode = c.res;
    doc.page.dwMediaSizeClass = c.sizeClass;
    doc.page.dwMediaTypeClass = c.typeClass;
    doc.open();
    doc.w->EndPage(&doc.sink);  // a page without swaths still selects its mode
    const auto select = only(doc.tokens(), pa::kPrintModeSelect);
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].head, (Bytes{0x1B, 0x21, 0, c.want, 0, 0, 0, uint8_t(0x21 + c.want)}));
  }
}

TEST(CommandWriterAUnits, PageStartValuesAndTheReserveOfPrinterId1) {
  struct Case {
    const char* name;
    uint8_t id;
    DWORD res, printMode, sizeClass, typeClass;
    bool borderless;
    DWORD advance;
    Bytes data;       // the values after the unit
    uint16_t paper;   // the paper advance that supplies the reserve (0: none)
  };
  // Top offset: id 0 is 0 × 4 + 5, id 1 is 0 × 4 + 36 (+ 68 for print-mode
  // code 10 at 1200 dpi); a borderless page has none. Borderless extents
  // {10, 20, 5, 5} give 40 off value 2 and 20 × 4 + 1,500 = 1,580 as value 3.
  const Case cases[] = {
      {"id 0 standard", 0, 1, 12, 0, 0, false, 100, {0x01, 0x2C, 0x02, 0x24}, 0},          // 300, 443+100+5
      {"id 0 size class 2", 0, 1, 12, 2, 3, false, 100, {0x02, 0x8A, 0x02, 0x35}, 0},      // 650, 460+105
      {"id 0 size class 1", 0, 1, 12, 1, 2, false, 100, {0x01, 0x90, 0x02, 0x35}, 0},      // 400, 460+105
      {"id 0 type class 3", 0, 1, 12, 0, 3, false, 100, {0x01, 0x90, 0x02, 0x26}, 0},      // 400, 445+105
      {"id 0 borderless", 0, 1, 12, 0, 0, true, 100, {0x01, 0x2C, 0x01, 0xF7, 0x06, 0x2C}, 0},  // 443+100−40
      {"id 1 1200, odd", 1, 2, 12, 0, 0, false, 100, {0x01, 0xB8, 0x02, 0x0A}, 31},        // 440, 553−31
      {"id 1 1200, multiple of 8", 1, 2, 12, 0, 0, false, 96, {0x01, 0xB8, 0x01, 0xE5}, 64},  // 549−64
      {"id 1 1200, black only", 1, 2, 10, 0, 0, false, 96, {0x01, 0xB8, 0x01, 0xA9}, 192},   // 417+96+104−192
      {"id 1 2400, borderless", 1, 4, 12, 0, 0, true, 100, {0x01, 0xB8, 0x01, 0xD6, 0x06, 0x2C}, 7},  // 477−7
      {"id 1 600", 1, 1, 12, 0, 0, false, 100, {0x01, 0xB8, 0x02, 0x29}, 0},               // 553, no reserve
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc(c.id);
    doc.page.dwResolutionCode = c.res;
    doc.page.dwPrintMode = c.printMode;
    doc.page.dwMediaSizeClass = c.sizeClass;
    doc.page.dwMediaTypeClass = c.typeClass;
    doc.page.bBorderless = c.borderless;
    doc.page.wBorderless[0] = 10;
    doc.page.wBorderless[1] = 20;
    doc.page.wBorderless[2] = doc.page.wBorderless[3] = 5;
    doc.open();
    TestSwath s(kPenBlack, 26, 4, kLeftToRight, 2000);
    s.d.dwAdvanceBefore = c.advance;
    doc.output(s);
    const auto toks = doc.tokens();
    ASSERT_GE(toks.size(), 3u);
    EXPECT_EQ(toks[0].head, (Bytes{0x1B, 0x65, 0, uint8_t(c.data.size()), 0, 0, 0, uint8_t(0x65 + c.data.size())}));
    EXPECT_EQ(toks[0].data, c.data);
    EXPECT_EQ(toks[1].cmd(), pa::kPrintModeSelect);
    const auto advances = only(toks, pa::kPaperAdvance);
    ASSERT_EQ(advances.size(), c.paper ? 1u : 0u);
    if (c.paper) {
      EXPECT_EQ(advances[0].w23(), c.paper);
    }
  }
}

TEST(CommandWriterAUnits, PrintSwathFlags) {
  struct Case {
    const char* name;
    DWORD pen;
    uint8_t groupBytes;
    DWORD res;
    WORD across;
    DWORD dots;  // the swath dot total
    DWORD dir;
    BYTE evenPass;
    uint8_t want;
  };
  // Density levels: black 1,001,728 / 16 = 62,608 dots a level, the other
  // pens 924,672 / 16 = 57,792.
  const Case cases[] = {
      {"black, no dots", kPenBlack, 26, 1, 600, 0, kLeftToRight, 0, 0x11},
      {"black level 1", kPenBlack, 26, 1, 600, 62608, kLeftToRight, 0, 0x13},
      {"black level 2", kPenBlack, 26, 1, 600, 2 * 62608, kLeftToRight, 0, 0x15},
      {"black level 4", kPenBlack, 26, 1, 600, 4 * 62608, kLeftToRight, 0, 0x17},
      {"black level 5", kPenBlack, 26, 1, 600, 5 * 62608, kLeftToRight, 0, 0x19},
      {"black level 7", kPenBlack, 26, 1, 600, 7 * 62608, kRightToLeft, 0, 0x1A},
      {"colour level 6", kPenColour, 24, 1, 600, 6 * 57792, kLeftToRight, 0, 0x8D},
      {"colour level 7", kPenColour, 24, 1, 600, 7 * 57792, kRightToLeft, 0, 0x8E},
      {"photo level 3", kPenPhoto, 24, 1, 600, 3 * 57792, kLeftToRight, 0, 0x07},
      {"300 across at 600 dpi", kPenBlack, 26, 1, 300, 0, kLeftToRight, 0, 0x51},
      {"300 across at 300 dpi", kPenBlack, 26, 0, 300, 0, kLeftToRight, 0, 0x71},
      {"600 across at 300 dpi", kPenBlack, 26, 0, 600, 0, kRightToLeft, 0, 0x30},
      {"special 1200, even pass going right", kPenColour, 24, 10, 600, 0, kLeftToRight, 1, 0x81},
      {"special 1200, odd pass going right", kPenColour, 24, 10, 600, 0, kLeftToRight, 0, 0x01},
      {"special 1200, odd pass going left", kPenColour, 24, 10, 600, 0, kRightToLeft, 0, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc(c.res == 10 ? 1 : 0);
    doc.page.dwResolutionCode = c.res;
    doc.page.dwPrintMode = c.pen == kPenPhoto ? 15 : 12;
    doc.open();
    TestSwath s(c.pen, c.groupBytes, 4, c.dir, 2000);
    s.d.wResolution = c.across;
    s.d.dwDots[0] = c.dots;
    s.d.bEvenPass = c.evenPass;
    doc.output(s);
    const auto swath = only(doc.tokens(), pa::kPrintSwath);
    ASSERT_EQ(swath.size(), 1u);
    EXPECT_EQ(swath[0].p(1), c.want);
  }
}

TEST(CommandWriterAUnits, AdvanceAndMoveFlagsByResolution) {
  struct Case {
    const char* name;
    DWORD pen, res, printMode;
    uint8_t want;  // no move: 0x02 | 0x10
  };
  const Case cases[] = {
      {"600 dpi", kPenColour, 1, 12, 0x12},
      {"special 1200", kPenColour, 10, 12, 0x32},
      {"4800 colour", kPenColour, 9, 12, 0x92},
      {"4800 colour, six inks", kPenColour, 9, 15, 0x12},
      {"4800 black", kPenBlack, 9, 12, 0x12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc(c.res == 10 ? 1 : 0);
    doc.page.dwResolutionCode = c.res;
    doc.page.dwPrintMode = c.printMode;
    doc.open();
    TestSwath s(c.pen, c.pen == kPenBlack ? 26 : 24, 4, kLeftToRight, 2000);
    s.d.dwAdvanceAfter = 24;
    s.d.wNextEnd = 0;  // nothing follows: no post-swath move
    doc.output(s);
    const auto moves = only(doc.tokens(), pa::kAdvanceAndMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].head, (Bytes{0x1B, 0x42, c.want, 0, 0, 0, 24, uint8_t(0x42 + c.want + 24)}));
  }
}

// After a black swath at 600 dpi (ramp 1,600, short move R1 3,200) the
// carriage heads for where the next swath starts, by distance d.
TEST(CommandWriterAUnits, PostSwathMovePlan) {
  struct Case {
    const char* name;
    DWORD dir;
    WORD start;      // of this 4-group swath
    WORD nextStart;  // of the next (same direction)
    uint8_t flags;   // of the advance-and-move unit
    uint16_t target;
  };
  // Going right from column 2,000 (2,000 − 40 = 1,960; one extra group): the
  // travel ends at 1,992 + 18,332 + 3,024 + 1,600 = 24,948, rounded up to
  // X = 24,960. The next swath starts at S' = next start − 40 + 21,356 − 1,600.
  // Going left from column 6,000: the travel ends at 5,952 + 21,356 + 48 −
  // 1,600 = 25,756, rounded down to X = 25,728; the next swath (4 groups)
  // starts at S' = its end − 40 + 21,356 + 48 + 1,600.
  const Case cases[] = {
      {"right, next starts left of it by 1,000: R1 back from X", kLeftToRight, 2000, 4244, 0x12, 680},
      {"right, by 3,300: class 1 to S'", kLeftToRight, 2000, 1944, 0x12, 676},
      {"right, by 4,000: class 0 to S'", kLeftToRight, 2000, 1244, 0x0A, 655},
      {"right, next starts beyond X: no move", kLeftToRight, 2000, 5344, 0x12, 0},
      {"left, next starts right of it by 1,000: R1 on from X", kRightToLeft, 6000, 3764 - 24, 0x16, 904},
      {"left, by 3,300: class 1 to S'", kRightToLeft, 6000, 6064 - 24, 0x16, 908},
      {"left, by 4,000: class 0 to S'", kRightToLeft, 6000, 6764 - 24, 0x0E, 929},
      {"left, next starts short of X: no move", kRightToLeft, 6000, 2664 - 24, 0x12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc;
    doc.open();
    TestSwath s(kPenBlack, 26, 4, c.dir, c.start);
    s.d.wNextStart = c.nextStart;
    s.d.wNextEnd = static_cast<WORD>(c.nextStart + 24);
    doc.output(s);
    const auto toks = doc.tokens();
    const auto swath = only(toks, pa::kPrintSwath);
    ASSERT_EQ(swath.size(), 1u);
    EXPECT_EQ(swath[0].w45(), c.dir == kLeftToRight ? 780 : 804);
    const auto moves = only(toks, pa::kAdvanceAndMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].p(1), c.flags);
    EXPECT_EQ(moves[0].w23(), c.target);
    if (c.dir == kRightToLeft) {
      // From the left service position the carriage first runs right, fast,
      // to 5,984 + 21,404 + 1,600 = 28,988, rounded up to 906 × 32.
      const auto pre = only(toks, pa::kCarriageMove);
      ASSERT_EQ(pre.size(), 1u);
      EXPECT_EQ(pre[0].head, (Bytes{0x1B, 0x31, 0x0C, 0x03, 0x8A, 0, 0, 0xCA}));
    }
  }
}

// The carriage moves before a swath from where the last swath left it: a
// 4-group black swath going right whose look-ahead is empty stops at X1 =
// its travel end rounded up, its span reaching 768 beyond (600 dpi spans).
TEST(CommandWriterAUnits, PreMoveBeforeTheSwath) {
  struct Case {
    const char* name;
    WORD firstStart;  // left to right; X1 = 24,960 from 2,000, 61,440 from 38,492
    DWORD dir;
    WORD start;
    std::vector<Bytes> moves;
  };
  // Going right the swath starts at S = start − 40 + 21,356 − 1,600; going
  // left at S = end − 40 + 21,404 + 1,600 (end = start + 24).
  const Case cases[] = {
      {"right, 50 back: no move", 2000, kLeftToRight, 5962, {}},
      // H = 25,728, S = 23,728: d = 2,000 is a slow move, not lengthened.
      {"right, 2,000 back: slow", 2000, kLeftToRight, 4012, {{0x1B, 0x31, 0x00, 0x02, 0xE5, 0, 0, 0x18}}},
      // d = 500 is below R2: the move is lengthened to H − 1,024 = 24,704.
      {"right, 500 back: lengthened to R2", 2000, kLeftToRight, 5512, {{0x1B, 0x31, 0x00, 0x03, 0x04, 0, 0, 0x38}}},
      // L = 24,960, S = 25,460: a short slow move right, kept short.
      {"left, 500 on with room: short", 2000, kRightToLeft, 2472, {{0x1B, 0x31, 0x04, 0x03, 0x1C, 0, 0, 0x54}}},
      // L = 61,440, S = 61,940 and no room for R2 on the right: back to
      // L − 500 = 60,940 (1,904 × 32) first, then right to 1,936 × 32.
      {"left, 500 on without room: back first", 38492, kRightToLeft, 38952,
       {{0x1B, 0x31, 0x00, 0x07, 0x70, 0, 0, 0xA8}, {0x1B, 0x31, 0x04, 0x07, 0x90, 0, 0, 0xCC}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterA doc;
    doc.open();
    TestSwath first(kPenBlack, 26, 4, kLeftToRight, c.firstStart);
    first.d.wNextEnd = 0;
    doc.output(first);
    ASSERT_EQ(only(doc.tokens(), pa::kPrintSwath).at(0).w45(), c.firstStart == 2000 ? 780 : 1920);
    doc.sink.clear();
    TestSwath second(kPenBlack, 26, 4, c.dir, c.start);
    second.d.wNextEnd = 0;
    doc.output(second);
    std::vector<Bytes> got;
    for (const Token& t : only(doc.tokens(), pa::kCarriageMove)) got.push_back(t.head);
    EXPECT_EQ(got, c.moves);
  }
}

TEST(CommandWriterAUnits, JoinedPagesSkipEjectAndModeSelect) {
  WriterA doc;
  doc.page.bJoinPages = 1;
  doc.open();
  TestSwath first(kPenBlack, 26, 4, kLeftToRight, 2000);
  first.d.dwAdvanceBefore = 30;
  doc.output(first);
  auto toks = doc.tokens();
  ASSERT_GE(toks.size(), 2u);
  EXPECT_EQ(toks[0].cmd(), pa::kPageStart);
  EXPECT_EQ(toks[1].cmd(), pa::kPrintModeSelect) << "the document's first page still selects its mode";
  EXPECT_TRUE(only(toks, pa::kPaperAdvance).empty()) << "the advance went into the page start";
  doc.sink.clear();
  doc.w->EndPage(&doc.sink);
  EXPECT_TRUE(doc.sink.calls.empty()) << "a joined page is not ejected";

  doc.startPage();
  doc.sink.clear();
  TestSwath second(kPenBlack, 26, 4, kLeftToRight, 2000);
  second.d.dwAdvanceBefore = 50;
  doc.output(second);
  toks = doc.tokens();
  EXPECT_TRUE(only(toks, pa::kPrintModeSelect).empty());
  // Page start, the carriage back to the left service position (it is far
  // right of it), then the paper position with the advance: 13,200 + 6,600.
  const auto pageTwo = commands(toks);
  ASSERT_GE(pageTwo.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(pageTwo.begin(), pageTwo.begin() + 3), (std::vector<uint8_t>{pa::kPageStart, pa::kCarriageMove, pa::kPaperPosition}));
  EXPECT_EQ(toks[2].head, (Bytes{0x1B, 0x22, 0xC0, 0x4D, 0x58, 0x00, 0x32, 0xB9}));

  doc.sink.clear();
  doc.w->EndPage(&doc.sink);
  doc.w->EndDoc(&doc.sink, 0);
  toks = doc.tokens();
  const auto cmds = commands(toks);
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(cmds.end() - 3, cmds.end()),
            (std::vector<uint8_t>{pa::kPaperPosition, pa::kCarriageHome, pa::kDocument}))
      << "the document end ejects the joined page";
  EXPECT_EQ(toks[toks.size() - 3].p(1), pa::kPaperPositionForm);
}

// A joined page's lead that one position unit cannot carry moves the paper
// before the page's first swath, not after it.
TEST(CommandWriterAUnits, JoinedPageLeadBeyondOneUnitIsAdvancedBeforeTheSwath) {
  WriterA doc;
  doc.page.bJoinPages = 1;
  doc.open();
  TestSwath first(kPenBlack, 26, 4, kLeftToRight, 2000);
  doc.output(first);
  doc.w->EndPage(&doc.sink);
  doc.startPage();
  doc.sink.clear();
  TestSwath second(kPenBlack, 26, 4, kLeftToRight, 2000);
  second.d.dwAdvanceBefore = 0x10010;
  doc.output(second);
  const auto toks = doc.tokens();
  size_t at = 0;
  while (at < toks.size() && toks[at].cmd() != pa::kPaperPosition) ++at;
  ASSERT_LT(at + 1, toks.size());
  EXPECT_EQ(toks[at].p(1), pa::kPaperPositionWithAdvance);
  EXPECT_EQ(toks[at].w45(), 0xFFFF);
  EXPECT_EQ(toks[at + 1].head, (Bytes{0x1B, 0x23, 0x80, 0x00, 0x11, 0, 0, 0xB4}));
  size_t swathAt = 0;
  while (swathAt < toks.size() && toks[swathAt].cmd() != pa::kPrintSwath) ++swathAt;
  EXPECT_LT(at + 1, swathAt);
}

TEST(CommandWriterAUnits, ColourWipeOnceTheCarriageReachesTheRightServicePosition) {
  WriterA doc;
  doc.open();
  // Each advance of 60,000 rows adds 2 × 60,000 / 12 = 10,000 to both
  // carriage distances, past the colour wipe's 8,000 at once.
  std::vector<std::vector<Token>> perSwath;
  for (int i = 0; i < 3; ++i) {
    TestSwath s(kPenBlack, 26, 4, kLeftToRight, 2000);
    s.d.dwNextDirection = kLeftToRight;
    s.d.dwAdvanceAfter = 60000;
    doc.sink.clear();
    doc.output(s);
    perSwath.push_back(doc.tokens());
  }
  EXPECT_TRUE(only(perSwath[1], pa::kServiceAction).empty()) << "the carriage is not there yet";
  // The second swath's travel is stretched to the right service position
  // (clamped to the right limit 62,910, rounded up to 1,966 × 32).
  EXPECT_EQ(only(perSwath[1], pa::kPrintSwath).at(0).w45(), 1966);
  const auto& third = perSwath[2];
  size_t at = 0;
  while (at < third.size() && third[at].cmd() != pa::kServiceAction) ++at;
  ASSERT_LT(at + 3, third.size());
  EXPECT_EQ(third[at].head, (Bytes{0x1B, 0x32, 0x00, 0x01, 0, 0, 0, 0x33}));
  for (uint8_t ch = 1; ch <= 3; ++ch) {
    EXPECT_EQ(third[at + ch].p(1), ch);
    EXPECT_EQ(third[at + ch].u32(), 2048u);
  }
  EXPECT_EQ(only(third, pa::kServiceAction).size(), 1u) << "the black wipe waits for the left side";
}

// A split whose copy still holds an earlier, larger page's halves must not
// print those stale bytes: the two halves together are the swath, once.
TEST(CommandWriterAUnits, SplitHalvesNeverCarryStaleCopyBytes) {
  constexpr uint8_t kGb = 26;
  WriterA doc;
  doc.open();
  TestSwath big(kPenBlack, kGb, 700, kLeftToRight, 2000);
  std::fill(big.buffer.begin(), big.buffer.end(), 0xFF);  // dense, and every walked byte set
  doc.output(big);
  doc.w->EndPage(&doc.sink);

  doc.page.dwSwathBufferSize = kGb * 1000;  // the copy keeps its larger size
  doc.startPage();
  doc.sink.clear();
  TestSwath small(kPenBlack, kGb, 699, kLeftToRight, 2000);
  small.d.pData = small.d.pBuffer + 300 * kGb;  // its last group is group 998 of the buffer
  std::fill(small.d.pData, small.d.pData + 699 * kGb, 0xFF);
  small.d.pData[698 * kGb] = 0x00;
  const Bytes before = [&] {
    Bytes b = small.data();
    b.insert(b.end(), kGb, 0);  // the blank extra group
    return b;
  }();
  doc.output(small);
  const auto blocks = only(doc.tokens(), pa::kRasterBlock);
  ASSERT_FALSE(blocks.empty());
  Bytes orOf(before.size(), 0);
  for (const Token& b : blocks) {
    Bytes half(before.size());
    if (b.p(1) & pa::kRasterCompressedFlag)
      ASSERT_TRUE(expandByteGroups(b.data, kGb, 700, false, half));
    else
      half = b.data;
    ASSERT_EQ(half.size(), before.size());
    for (size_t i = 0; i < half.size(); ++i) {
      ASSERT_EQ(orOf[i] & half[i], 0) << "byte " << i << " printed twice";
      orOf[i] |= half[i];
    }
  }
  EXPECT_EQ(orOf, before);
}

TEST(CommandWriterAUnits, Special1200SplitHalvesAreComplementaryAndCarryTheAdvanceLast) {
  WriterA doc(1);
  doc.page.dwResolutionCode = 10;
  doc.page.dwPrintMode = 11;
  doc.open();
  // 6,000 colour groups of 24 distinct bytes do not compress: the swath splits.
  TestSwath s(kPenColour, 24, 6000, kLeftToRight, 2000);
  for (size_t i = 0; i < size_t{6000} * 24; ++i) s.d.pData[i] = uint8_t(i * 7 + 1) | 0x81;
  s.d.dwAdvanceAfter = 40;
  Bytes before = s.data();
  before.insert(before.end(), 2 * 24, 0);  // two blank extra groups at printer id 1
  doc.output(s);
  const auto toks = doc.tokens();
  const auto blocks = only(toks, pa::kRasterBlock);
  ASSERT_EQ(blocks.size(), 2u);
  const auto moves = only(toks, pa::kAdvanceAndMove);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].w45(), 0);
  EXPECT_EQ(moves[1].w45(), 40);
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(blocks[0].data[i] & blocks[1].data[i], 0) << i;
    ASSERT_EQ(blocks[0].data[i] | blocks[1].data[i], before[i]) << i;
  }
}

}  // namespace
}  // namespace qv::formatter
