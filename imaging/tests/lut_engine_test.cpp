// The LUT engine against its worked values and, bit for bit, against the
// plain reference, with and without cache hits.
#include "colour/lut_engine.h"
#include "support/lut_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qv::imaging::lut_engine_test {
namespace {

using lut_test::Engine_Set;
using lut_test::kColourSets;
using lut_test::randomTable;

// Runs an engine over `pixels` into planes of `width` bytes.
struct Engine_Run {
  Engine_Run(const Engine_Set& s, const BYTE* table, WORD width)
      : slot(table), engine(Create_Color_LUT_Engine(s.key, &slot, width, s.set)), out(size_t(width) * 7, 0xEE) {}
  ~Engine_Run() { Delete_Color_LUT_Engine(engine); }
  const BYTE* slot;
  Color_LUT_Engine* engine;
  std::vector<BYTE> out;
};

std::vector<BYTE> reference(const Engine_Set& s, const BYTE* table, const std::vector<BYTE>& px, WORD width) {
  std::vector<BYTE> out(size_t(width) * 7, 0xEE);
  Convert_Reference(s.set, s.key, table, px.data(), out.data(), width, 0, width);
  return out;
}

TEST(LutEngine, WorkedValuesOfEveryColourSet) {
  for (const auto& s : kColourSets) {
    SCOPED_TRACE(s.name);
    const auto table = randomTable(s.planes * kLutPlaneBytes, 7);
    const std::vector<BYTE> px = {255, 255, 255, 0, 0, 0, 128, 128, 128};
    Engine_Run run(s, table.data(), 3);
    ASSERT_NE(run.engine, nullptr);
    EXPECT_EQ(run.engine->Convert(px.data(), run.out.data(), 0, 3), 1);
    for (DWORD p = 0; p < s.planes; ++p) {
      const BYTE* t = table.data() + p * kLutPlaneBytes;
      EXPECT_EQ(run.out[p * 3 + 0], t[0]) << "white, plane " << p;
      EXPECT_EQ(run.out[p * 3 + 1], t[4912]) << "black, plane " << p;
      EXPECT_EQ(run.out[p * 3 + 2], BYTE((2057 * t[2149] + 63479 * t[2456]) >> 16)) << "mid grey, plane " << p;
    }
    EXPECT_EQ(reference(s, table.data(), px, 3), run.out);
  }
}

TEST(LutEngine, GreyPathReadsTheCurveByLightness) {
  const auto table = randomTable(256, 3);
  const Engine_Set grey{"grey", Lut_Converter_Set::Standard, 0, 1};
  std::vector<BYTE> px = {255, 255, 255, 0, 0, 0, 10, 200, 30};
  Engine_Run run(grey, table.data(), 3);
  run.engine->Convert(px.data(), run.out.data(), 0, 3);
  EXPECT_EQ(run.out[0], table[0]);
  EXPECT_EQ(run.out[1], table[255]);
  EXPECT_EQ(run.out[2], table[255 - (3 * 10 + 4 * 200 + 30) / 8]);
  EXPECT_EQ(run.out[3], 0xEE) << "one plane only";
  // The seven-ink set's key 0 is the same grey converter.
  Engine_Run seven({"grey7", Lut_Converter_Set::Seven_Ink, 0, 1}, table.data(), 3);
  seven.engine->Convert(px.data(), seven.out.data(), 0, 3);
  EXPECT_EQ(std::vector<BYTE>(seven.out.begin(), seven.out.begin() + 3),
            std::vector<BYTE>(run.out.begin(), run.out.begin() + 3));
}

// Every grey level and many random colours over rows of an odd width, in
// one engine so later rows meet a warm cache, then the first row again so
// it is served from the cache where it survived.
TEST(LutEngine, MatchesTheReferenceWithAndWithoutCacheHits) {
  std::mt19937 rng(11);
  constexpr WORD kWidth = 1021;
  constexpr int kRows = 24;
  for (const auto& s : kColourSets) {
    SCOPED_TRACE(s.name);
    const auto table = randomTable(s.planes * kLutPlaneBytes, 5 + s.planes);
    std::vector<std::vector<BYTE>> rows(kRows, std::vector<BYTE>(3 * kWidth));
    for (auto& px : rows)
      for (auto& b : px) b = BYTE(rng());
    for (int g = 0; g < 256; ++g) rows[0][3 * g] = rows[0][3 * g + 1] = rows[0][3 * g + 2] = BYTE(g);
    Engine_Run run(s, table.data(), kWidth);
    for (int r = 0; r <= kRows; ++r) {
      const auto& px = rows[r % kRows];
      std::fill(run.out.begin(), run.out.end(), 0xEE);
      run.engine->Convert(px.data(), run.out.data(), 0, kWidth);
      ASSERT_EQ(run.out, reference(s, table.data(), px, kWidth)) << "row " << r;
    }
  }
}

// Colours equal in the low four bits of every byte share a cache cell; in
// alternation each one evicts the other, and each must still come out right.
TEST(LutEngine, CollidingColoursAlternatingConvertCorrectly) {
  const Engine_Set& s = kColourSets[2];
  const auto table = randomTable(s.planes * kLutPlaneBytes, 9);
  constexpr WORD kWidth = 64;
  std::vector<BYTE> px(3 * kWidth);
  const BYTE a[3] = {0x13, 0x57, 0x9B}, b[3] = {0xE3, 0x27, 0x4B};
  for (WORD k = 0; k < kWidth; ++k)
    for (int c = 0; c < 3; ++c) px[3 * k + c] = (k & 1) ? b[c] : a[c];
  Engine_Run run(s, table.data(), kWidth);
  run.engine->Convert(px.data(), run.out.data(), 0, kWidth);
  EXPECT_EQ(run.out, reference(s, table.data(), px, kWidth));
  for (DWORD p = 0; p < s.planes; ++p) EXPECT_NE(run.out[p * kWidth], run.out[p * kWidth + 1]) << p;
}

// The table is read through the slot at each call: switching it switches the
// result for colours not yet cached, as the converter's contract says.
TEST(LutEngine, ReadsTheTableThroughItsSlot) {
  const Engine_Set& s = kColourSets[0];
  const auto t0 = randomTable(s.planes * kLutPlaneBytes, 1), t1 = randomTable(s.planes * kLutPlaneBytes, 2);
  const std::vector<BYTE> px = {0, 0, 0};
  Engine_Run run(s, t0.data(), 1);
  run.slot = t1.data();
  run.engine->Convert(px.data(), run.out.data(), 0, 1);
  EXPECT_EQ(run.out[0], t1[4912]);
}

TEST(LutEngine, EmptyAndOverflowingSpansConvertNothing) {
  const Engine_Set& s = kColourSets[1];
  const auto table = randomTable(s.planes * kLutPlaneBytes, 4);
  const std::vector<BYTE> px(3 * 8, 0);
  struct Span_Case {
    const char* name;
    WORD start, count;
  };
  const Span_Case kCases[] = {{"count 0", 0, 0}, {"past 32767", 32760, 10}, {"count 40000", 0, 40000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine_Run run(s, table.data(), 8);
    EXPECT_EQ(run.engine->Convert(px.data(), run.out.data(), c.start, c.count), 1);
    EXPECT_EQ(run.out, std::vector<BYTE>(8 * 7, 0xEE));
  }
  // A start inside the row converts only from there.
  Engine_Run run(s, table.data(), 8);
  run.engine->Convert(px.data(), run.out.data(), 5, 3);
  EXPECT_EQ(run.out[4], 0xEE);
  EXPECT_EQ(run.out[5], table[4912]);
}

TEST(LutEngine, KeysWithoutAConverterConvertNothing) {
  const auto table = randomTable(7 * kLutPlaneBytes, 4);
  const std::vector<BYTE> px(3, 0);
  const Engine_Set kNone[] = {{"standard 4", Lut_Converter_Set::Standard, 4, 0},
                              {"seven-ink 2", Lut_Converter_Set::Seven_Ink, 2, 0},
                              {"seven-ink 3", Lut_Converter_Set::Seven_Ink, 3, 0}};
  for (const auto& s : kNone) {
    SCOPED_TRACE(s.name);
    Engine_Run run(s, table.data(), 1);
    EXPECT_EQ(Run_Color_LUT_Engine(run.engine, px.data(), run.out.data(), 0, 1), 1);
    EXPECT_EQ(run.out, std::vector<BYTE>(7, 0xEE));
  }
  EXPECT_EQ(Run_Color_LUT_Engine(nullptr, px.data(), nullptr, 0, 1), 1);
  Delete_Color_LUT_Engine(nullptr);
}

}  // namespace
}  // namespace qv::imaging::lut_engine_test
