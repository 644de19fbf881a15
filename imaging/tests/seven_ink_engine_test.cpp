// The seven-ink engine and module: one step of the diffusion, the line
// dispatch (noise start, clear or merge pass, modes without a kernel), the
// kernels' plane layouts, scans and matrix paths, and the 3:2 kernels.
#include <gtest/gtest.h>

#include <bit>
#include <numeric>
#include <random>
#include <vector>

#include "halftone/halftone_tables.h"
#include "halftone7/seven_ink_halftone_module.h"
#include "halftone7/seven_ink_kernels.h"

namespace qv::imaging::seven_ink_engine_test {
namespace {

using seven::Recipe;

constexpr KernelPath kPaths[] = {KernelPath::Reference, KernelPath::Fast};

std::unique_ptr<Seven_Ink_Halftone_Module> make(uint32_t mode, int32_t dotKind, int16_t width,
                                                int32_t algorithm = 0, KernelPath path = KernelPath::Reference) {
  auto m = Create_Seven_Ink_Module(algorithm, width, mode, dotKind, path);
  EXPECT_NE(m, nullptr);
  return m;
}

// Input planes and output rows sized exactly for a module, so a write past
// them shows under the address sanitiser.
struct Line_Buffers {
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  Line_Buffers(const Seven_Ink_Halftone_Module& m)
      : in(size_t{kSevenInkPlanes} * static_cast<size_t>(m.Width())), out(m.Output_Bytes()) {}
  uint8_t* plane(int p, size_t width) { return in.data() + static_cast<size_t>(p) * width; }
};

std::vector<int16_t> errorLine(const Seven_Ink_Halftone_Module& m, int slot) {
  std::vector<int16_t> e(m.Error_Line_Length());
  for (size_t i = 0; i < e.size(); ++i) e[i] = m.Error_Cell(slot, i);
  return e;
}

int bitsIn(const uint8_t* row, size_t bytes) {
  int n = 0;
  for (size_t i = 0; i < bytes; ++i) n += std::popcount(row[i]);
  return n;
}

// ---------------------------------------------------------------- the step

TEST(SevenInkEngine, WorkedStep) {
  ASSERT_EQ(Noise_Table[0][0], 178);
  ASSERT_EQ(Threshold_Table_8[100], 1835);
  int16_t running = 0;
  int16_t cells[3] = {0, 0, 0};
  EXPECT_FALSE(seven::Step(100 << 4, 100, Recipe(Recipe_Id::R1), 0, running, cells[1], cells[0]));  // 1600 < 2013
  EXPECT_EQ(cells[1], 400);  // below
  EXPECT_EQ(cells[0], 400);  // behind, into the guard cell
  EXPECT_EQ(running, 800);
}

TEST(SevenInkEngine, FullInkFiresFromZeroAndNoInkNeverFiresButSplits) {
  for (uint32_t p = 0; p < kNoiseColumns; ++p) {
    int16_t running = 0;
    int16_t cells[2] = {0, 0};
    ASSERT_TRUE(seven::Step(255 << 4, 255, Recipe(Recipe_Id::R1), p, running, cells[1], cells[0])) << p;
    EXPECT_EQ(running, 0);
    EXPECT_EQ(cells[0] | cells[1], 0);
  }
  int16_t running = 30000;
  int16_t cells[2] = {0, 0};
  EXPECT_FALSE(seven::Step(0, 0, Recipe(Recipe_Id::R1), 0, running, cells[1], cells[0]));
  EXPECT_EQ(cells[1], 3750);  // rule set A at 0: e>>3 below, e>>3 behind
  EXPECT_EQ(cells[0], 3750);
  EXPECT_EQ(running, 22500);
}

TEST(SevenInkEngine, SumsWrapAtSixteenBits) {
  int16_t running = 32000;
  int16_t cells[2] = {0, 0};
  // 32000 + 4080 wraps to -29456, which fires nothing; a clamp would fire.
  EXPECT_FALSE(seven::Step(255 << 4, 255, Recipe(Recipe_Id::R1), 0, running, cells[1], cells[0]));
  EXPECT_EQ(cells[1], -3682);
  EXPECT_EQ(running, -29456 + 2 * 3682);
  // Negative errors keep spreading: -1 >> 3 is -1.
  running = -1;
  cells[0] = cells[1] = 0;
  seven::Step(0, 0, Recipe(Recipe_Id::R1), 0, running, cells[1], cells[0]);
  EXPECT_EQ(cells[1], -1);
  EXPECT_EQ(cells[0], -1);
  EXPECT_EQ(running, 1);
}

// The noise row of each recipe at a few values: the step fires exactly
// above table[v] + noise row r at p, for the r of the recipe's choice.
TEST(SevenInkEngine, NoiseRowPerThresholdTable) {
  struct Case {
    Recipe_Id recipe;
    unsigned v;
    int row;
  };
  const Case kCases[] = {{Recipe_Id::R1, 62, 0},  {Recipe_Id::R1, 63, 2},  {Recipe_Id::R1, 87, 1},
                         {Recipe_Id::R1, 168, 1}, {Recipe_Id::R1, 192, 2}, {Recipe_Id::R2, 125, 2},
                         {Recipe_Id::R2, 174, 1}, {Recipe_Id::R2, 244, 0}, {Recipe_Id::R3, 248, 0},
                         {Recipe_Id::R3, 249, 2}, {Recipe_Id::R4, 250, 0}, {Recipe_Id::R5, 128, 0},
                         {Recipe_Id::R6, 200, 0}, {Recipe_Id::R7, 200, 0}, {Recipe_Id::R8, 255, 0}};
  const uint32_t p = 12;  // noise 247
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.recipe) * 1000 + static_cast<int>(c.v));
    const int t = Recipe(c.recipe).threshold[c.v] + Noise_Table[c.row][p];
    for (int above : {0, 1}) {
      int16_t running = static_cast<int16_t>(t + above);
      int16_t cells[2] = {0, 0};
      EXPECT_EQ(seven::Step(0, c.v, Recipe(c.recipe), p, running, cells[1], cells[0]), above == 1);
    }
  }
}

// ---------------------------------------------------------------- scans

// One pixel of 100 at the edge where the pass starts, zeros after it: the
// worked step's 400 below plus the 400 folded from the guard cell, plus what
// the next dot passes back.
TEST(SevenInkEngine, GuardCellsFoldAfterEachPass) {
  for (KernelPath path : kPaths) {
    for (uint32_t line : {1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << "path " << int(path) << " line " << line);
      auto m = make(2, 1, 4, 0, path);
      Line_Buffers b(*m);
      const bool forward = line == 1;
      b.plane(0, 4)[forward ? 0 : 3] = 100;
      m->Set_Noise_Position(0);
      if (path == KernelPath::Fast) seven::Diffuse_Fast(*m, b.in.data(), b.out.data(), line, 0, 4, nullptr);
      else seven::Diffuse_Reference(*m, b.in.data(), b.out.data(), line, 0, 4);
      const std::vector<int16_t> e = errorLine(*m, 0);
      EXPECT_EQ(e[forward ? 0 : 5], 0);
      EXPECT_EQ(e[forward ? 1 : 4], 900);
      EXPECT_EQ(bitsIn(b.out.data(), b.out.size()), 0);
    }
  }
}

// A lone pixel at the left edge: a forward pass starts there (its guard is
// folded into cell 1), a backward pass ends there (cell 1 keeps 400).
TEST(SevenInkEngine, LineParityPicksTheDirection) {
  struct Case {
    uint32_t mode;
    int32_t dotKind;
    uint32_t line;
    int16_t cell1;
  };
  const Case kCases[] = {{11, 0, 5, 900}, {11, 0, 6, 400}, {0, 0, 1, 900}, {3, 1, 2, 400}};
  for (KernelPath path : kPaths)
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " line " << c.line);
      auto m = make(c.mode, c.dotKind, 16, 0, path);
      Line_Buffers b(*m);
      b.in[0] = 100;
      if (c.mode == 0) b.in[16] = 100;  // merged with plane 1: (300 + 100) / 4
      m->Halftone_Line(b.in.data(), b.out.data(), c.line, 0, 16);
      EXPECT_EQ(m->Error_Cell(c.mode >= 11 ? kSingleInkSlot : 0, 1), c.cell1);
    }
}

// What enters a plane's errors in one line: every dot adds its scaled value
// and takes 4080 for a dot; nothing is lost in the splits and folds.
TEST(SevenInkEngine, ErrorsConserveWhatEachDotAdds) {
  struct Case {
    uint32_t mode;
    int32_t dotKind;
    int slot;
    int perDot;      // what one dot adds
    int dotsPerPx2;  // dot steps per two pixels in one line
  };
  const Case kCases[] = {
      {2, 1, 0, 40 << 4, 2},   // one pass, one dot per pixel
      {5, 2, 0, 40 << 2, 4},   // one pass, two dots
      {9, 6, 0, 40 << 0, 8},   // two passes of two dots: 4 x (v << s)
      {18, 6, 6, 40 << 0, 8},  //
      {8, 2, 0, (40 << 5) / 3, 3},
      {16, 2, 6, (40 << 3) / 3, 3},
  };
  for (KernelPath path : kPaths)
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
      auto m = make(c.mode, c.dotKind, 64, 0, path);
      Line_Buffers b(*m);
      std::fill(b.in.begin(), b.in.end(), 40);
      // No line directly follows its even partner, so no pass merges.
      for (uint32_t line : {2u, 1u, 4u, 3u}) {
        auto total = [&] {
          const std::vector<int16_t> e = errorLine(*m, c.slot);
          return std::accumulate(e.begin(), e.end(), int{m->Running_Error(c.slot)});
        };
        const int before = total();
        m->Halftone_Line(b.in.data(), b.out.data(), line, 0, 64);
        const uint8_t* row = b.out.data() + (c.slot == 6 && c.mode < 11 ? 6 : 0) * m->Row_Stride();
        const int dots = bitsIn(row, m->Row_Stride());
        EXPECT_EQ(total() - before, 32 * c.dotsPerPx2 * c.perDot - 4080 * dots) << "line " << line;
      }
    }
}

// Changing one plane's input changes no other plane's dots.
TEST(SevenInkEngine, PlanesAreIndependent) {
  std::mt19937 rng(7);
  for (KernelPath path : kPaths)
    for (uint32_t mode : {1u, 2u, 5u, 9u, 10u}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode);
      const int32_t kind = mode == 9 ? 6 : mode == 10 ? 7 : mode == 5 ? 2 : 1;
      auto a = make(mode, kind, 50, 0, path), b = make(mode, kind, 50, 0, path);
      Line_Buffers ba(*a), bb(*b);
      for (uint32_t line = 0; line < 6; ++line) {
        for (auto& v : ba.in) v = static_cast<uint8_t>(rng());
        bb.in = ba.in;
        for (size_t x = 0; x < 50; ++x) bb.in[3 * 50 + x] = static_cast<uint8_t>(rng());
        a->Halftone_Line(ba.in.data(), ba.out.data(), line, 0, 50);
        b->Halftone_Line(bb.in.data(), bb.out.data(), line, 0, 50);
        const size_t r = a->Row_Stride();
        for (int p = 0; p < 7; ++p) {
          if (p == 3) continue;
          EXPECT_TRUE(std::equal(ba.out.begin() + p * r, ba.out.begin() + (p + 1) * r, bb.out.begin() + p * r))
              << "plane " << p << " line " << line;
        }
      }
    }
}

// ---------------------------------------------------------------- the module

TEST(SevenInkModule, ModeTableAsGiven) {
  struct Row {
    uint32_t selector, colour, plane6;
    uint16_t rows;
  };
  // none is read as 0
  const Row kRows[kSevenInkModeCount] = {{0, 4, 4, 7}, {1, 3, 4, 7}, {0, 4, 4, 7}, {0, 4, 4, 13}, {3, 2, 2, 7},
                                         {3, 2, 2, 7}, {3, 2, 2, 7}, {0, 3, 4, 7},  {0, 5, 3, 7},  {4, 0, 1, 7},
                                         {5, 2, 0, 7}, {0, 4, 4, 1}, {0, 4, 4, 1},  {0, 4, 4, 1},  {3, 2, 2, 1},
                                         {3, 2, 2, 1}, {0, 0, 3, 1}, {0, 0, 3, 1},  {6, 0, 0, 1},  {6, 0, 0, 1}};
  for (uint32_t mode = 0; mode < kSevenInkModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const Seven_Ink_Halftone_Module m(0, 32, mode, 2);
    EXPECT_EQ(m.Table_Selector(), kRows[mode].selector);
    EXPECT_EQ(m.Colour_Shift(), kRows[mode].colour);
    EXPECT_EQ(m.Plane6_Shift(), kRows[mode].plane6);
    EXPECT_EQ(m.Layout().rows_cleared, kRows[mode].rows);
    EXPECT_GT(m.Layout().lanes, 0);
  }
}

TEST(SevenInkModule, DotKindsAndErrorLines) {
  struct Case {
    uint32_t mode;
    int32_t dotKind;
    uint16_t dots, twoPass;
    size_t cells;  // width 100
  };
  const Case kCases[] = {{2, 0, 1, 0, 102}, {2, 1, 1, 0, 102}, {5, 3, 2, 0, 202}, {9, 6, 2, 1, 202},
                         // 3:2 modes are sized for their 3:2 dots, whatever the kind
                         {16, 0, 1, 0, 204}, {7, 1, 1, 0, 204}, {8, 2, 2, 0, 204}};
  for (const Case& c : kCases) {
    auto m = make(c.mode, c.dotKind, 100);
    EXPECT_EQ(m->Dots_Per_Pixel(), c.dots);
    EXPECT_EQ(m->Two_Pass(), c.twoPass);
    EXPECT_EQ(m->Error_Line_Length(), c.cells);
    EXPECT_EQ(m->Previous_Line(), kNoPreviousLine);
  }
  EXPECT_EQ(Create_Seven_Ink_Module(0, 100, 2, 8), nullptr);
  EXPECT_EQ(Create_Seven_Ink_Module(0, 100, 2, -1), nullptr);
}

TEST(SevenInkModule, NoiseStartsAtRowZeroOfTheLine) {
  auto m = make(11, 0, 16);
  Line_Buffers b(*m);
  for (uint32_t line : {0u, 1024u}) {
    m->Halftone_Line(b.in.data(), b.out.data(), line, 0, 0);
    EXPECT_EQ(m->Noise_Position(), 178u);
  }
  m->Halftone_Line(b.in.data(), b.out.data(), 0xFFFFu, 0, 0);  // line -1
  EXPECT_EQ(m->Noise_Position(), static_cast<uint32_t>(Noise_Table[0][1023]));
}

// The pass of each call: a stand-in dot left in the rows survives a merge.
TEST(SevenInkModule, ClearsOrMergesByThePairRule) {
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t dotKind;
    std::vector<uint32_t> lines;  // the last one is judged
    bool merged;
  };
  const Case kCases[] = {
      {"first call of a page, line 1", 4, 2, {1}, false},
      {"mode 4, 2 then 3", 4, 2, {2, 3}, true},
      {"mode 4, 3 then 5", 4, 2, {3, 5}, false},
      {"mode 4, 3 then 4", 4, 2, {3, 4}, false},
      {"mode 9, 6 then 7", 9, 6, {6, 7}, true},
      {"mode 18, 6 then 7", 18, 6, {6, 7}, true},
      {"mode 16, 0 then 1", 16, 2, {0, 1}, true},
      {"mode 1 always clears", 1, 1, {2, 3}, false},
      {"mode 0 always clears", 0, 0, {2, 3}, false},
      {"mode 3 always clears", 3, 1, {2, 3}, false},
      {"mode 8 always clears", 8, 2, {2, 3}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = make(c.mode, c.dotKind, 32);
    Line_Buffers b(*m);
    for (uint32_t line : c.lines) {
      std::fill(b.out.begin(), b.out.end(), uint8_t{0xA5});
      m->Halftone_Line(b.in.data(), b.out.data(), line, 0, 32);
    }
    EXPECT_EQ(b.out.front(), c.merged ? 0xA5 : 0x00);
    EXPECT_EQ(b.out.back(), c.merged ? 0xA5 : 0x00);
    EXPECT_TRUE(m->Ran_Kernel());
  }
}

TEST(SevenInkModule, LinesWithoutAKernelLeaveNoStaleDots) {
  {
    auto m = make(20, 1, 32);
    std::vector<uint8_t> in(7 * 32, 255), out(64, 0xA5);
    EXPECT_TRUE(m->Halftone_Line(in.data(), out.data(), 3, 0, 32));
    EXPECT_FALSE(m->Ran_Kernel());
    EXPECT_EQ(m->Previous_Line(), 3);
  }
  // An unknown algorithm, and a matrix in a 3:2 mode, clear even a merge pass.
  struct Case {
    uint32_t mode;
    int32_t dotKind, algorithm;
  };
  for (const Case& c : {Case{4, 2, 7}, Case{7, 2, 2}, Case{16, 2, 3}, Case{2, 1, -1}}) {
    SCOPED_TRACE(c.mode);
    auto m = make(c.mode, c.dotKind, 32, c.algorithm);
    Line_Buffers b(*m);
    std::fill(b.in.begin(), b.in.end(), uint8_t{200});
    m->Halftone_Line(b.in.data(), b.out.data(), 2, 0, 32);
    std::fill(b.out.begin(), b.out.end(), uint8_t{0xA5});
    m->Halftone_Line(b.in.data(), b.out.data(), 3, 0, 32);
    EXPECT_FALSE(m->Ran_Kernel());
    EXPECT_EQ(bitsIn(b.out.data(), b.out.size()), 0);
    for (int s = 0; s < kSevenInkSlots; ++s) {
      const std::vector<int16_t> e = errorLine(*m, s);
      EXPECT_TRUE(std::all_of(e.begin(), e.end(), [](int16_t v) { return v == 0; })) << s;
    }
  }
}

// ---------------------------------------------------------------- kernels

// Over a 16 x 16 tile a matrix value v prints where the entry is below v:
// v of the 256 places (both matrices hold 0..254, and 254 twice).
TEST(SevenInkKernels, MatrixValuesPerKernel) {
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t algorithm;
    std::vector<std::pair<int, uint8_t>> planes;  // plane, value
    int row;
    int dots;
  };
  const Case kCases[] = {
      {"mode 0, 255 over 0 merges to 191", 0, 2, {{0, 255}}, 0, 191},
      {"mode 0, 0 over 255 merges to 63", 0, 3, {{1, 255}}, 0, 63},
      {"mode 0, plane 6 alone in row 3", 0, 2, {{6, 100}}, 3, 100},
      {"mode 1 halves the colour planes", 1, 2, {{0, 200}}, 0, 100},
      {"mode 1 keeps plane 6", 1, 2, {{6, 200}}, 6, 200},
      {"mode 2 keeps the colour planes", 2, 3, {{2, 200}}, 2, 200},
      {"mode 3 writes plane 6 in row 12", 3, 2, {{6, 50}}, 12, 50},
      {"mode 12", 12, 2, {{0, 77}}, 0, 77},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto m = make(c.mode, c.mode == 0 || c.mode == 12 ? 0 : 1, 16, c.algorithm);
    Line_Buffers b(*m);
    for (auto [p, v] : c.planes) std::fill_n(b.plane(p, 16), 16, v);
    int dots = 0;
    for (uint32_t line = 0; line < 16; ++line) {
      m->Halftone_Line(b.in.data(), b.out.data(), line, 0, 16);
      dots += bitsIn(b.out.data() + c.row * m->Row_Stride(), m->Row_Stride());
    }
    EXPECT_EQ(dots, c.dots);
  }
}

// A matrix on a merge pass adds the odd line's dots to its partner's; the
// matrix path puts one dot per pixel at the start of the row.
TEST(SevenInkKernels, MatrixOnAMergePassAddsToThePartner) {
  auto m = make(14, 2, 16, 2);
  Line_Buffers b(*m);
  std::fill_n(b.plane(0, 16), 16, uint8_t{128});
  m->Halftone_Line(b.in.data(), b.out.data(), 2, 0, 16);
  m->Halftone_Line(b.in.data(), b.out.data(), 3, 0, 16);
  std::vector<uint8_t> want(m->Row_Stride());
  for (uint32_t line : {2u, 3u})
    for (size_t x = 0; x < 16; ++x)
      if (Bayer_Matrix[line][x] < 128) want[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  EXPECT_EQ(std::vector<uint8_t>(b.out.begin(), b.out.begin() + static_cast<ptrdiff_t>(m->Row_Stride())), want);
}

// Mode 3 prints what mode 2 prints, each plane on an even row, odd rows empty.
TEST(SevenInkKernels, ThirteenRowsAreModeTwoSpreadOut) {
  std::mt19937 rng(3);
  for (KernelPath path : kPaths) {
    auto two = make(2, 1, 40, 0, path), three = make(3, 1, 40, 0, path);
    Line_Buffers b2(*two), b3(*three);
    for (uint32_t line = 0; line < 8; ++line) {
      for (auto& v : b2.in) v = static_cast<uint8_t>(rng());
      b3.in = b2.in;
      two->Halftone_Line(b2.in.data(), b2.out.data(), line, 0, 40);
      three->Halftone_Line(b3.in.data(), b3.out.data(), line, 0, 40);
      const size_t r = two->Row_Stride();
      for (size_t row = 0; row < 13; ++row) {
        const auto got = b3.out.begin() + static_cast<ptrdiff_t>(row * r);
        if (row % 2 == 1) EXPECT_EQ(bitsIn(&*got, r), 0) << row;
        else EXPECT_TRUE(std::equal(got, got + r, b2.out.begin() + static_cast<ptrdiff_t>(row / 2 * r))) << row;
      }
    }
  }
}

// Which dots of a 3:2 line a pass reaches, seen in the error cells it sets
// (cell d + 1 for dot d): a small value fires nothing but leaves every cell
// it passes non-zero.
TEST(SevenInkKernels, UpscaleCoversItsDots) {
  struct Case {
    uint32_t line;
    int32_t s, n;
    std::vector<int> cells;  // error cells non-zero after the pass
  };
  const Case kCases[] = {
      {1, 0, 4, {1, 2, 3, 4, 5, 6}},     // dots 0..5
      {2, 0, 4, {1, 2, 3, 4, 5, 6}},     // dots 5..0
      {2, 0, 5, {2, 3, 4, 5, 6, 7, 8}},  // dots 7..1: dot 0 is the forward lines'
      {1, 0, 5, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.line << " n " << c.n);
    auto m = make(17, 2, 16);
    Line_Buffers b(*m);
    std::fill(b.in.begin(), b.in.end(), uint8_t{10});
    m->Halftone_Line(b.in.data(), b.out.data(), c.line, c.s, c.n);
    const std::vector<int16_t> e = errorLine(*m, kSingleInkSlot);
    std::vector<int> set;
    for (size_t i = 0; i < m->Error_Line_Length(); ++i)
      if (e[i] != 0) set.push_back(static_cast<int>(i));
    EXPECT_EQ(set, c.cells);
    EXPECT_EQ(bitsIn(b.out.data(), b.out.size()), 0);
  }
}

// Widths that are not a multiple of 16 and one-dot kinds: rows of
// ceil(3w / 16) bytes and long enough error lines (the sanitiser watches).
TEST(SevenInkKernels, UpscaleRowsAndLinesHoldEveryWidth) {
  for (int16_t width : {int16_t{1}, int16_t{5}, int16_t{21}, int16_t{333}})
    for (uint32_t mode : {7u, 8u, 16u, 17u})
      for (int32_t kind : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << "width " << width << " mode " << mode << " kind " << kind);
        auto m = make(mode, kind, width);
        EXPECT_EQ(m->Row_Stride(), (3u * static_cast<unsigned>(width) + 15) / 16);
        Line_Buffers b(*m);
        std::fill(b.in.begin(), b.in.end(), uint8_t{255});
        int dots = 0;
        for (uint32_t line = 0; line < 4; ++line)
          for (int32_t start : {0, 1}) {
            m->Halftone_Line(b.in.data(), b.out.data(), line, start, width);
            dots += bitsIn(b.out.data(), b.out.size());
          }
        EXPECT_GT(dots, 0);
      }
}

}  // namespace
}  // namespace qv::imaging::seven_ink_engine_test
