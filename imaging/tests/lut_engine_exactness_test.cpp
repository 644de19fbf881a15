// The LUT engine's weighted sums at their extremes, bit for bit against the
// plain reference: tables at full ink (the largest sums), pixels on grid
// nodes (a weight of 1.0), every neutral and every corner colour, and a
// table switched between rows.
#include "colour/lut_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qv::imaging::lut_engine_exactness_test {
namespace {

struct Engine_Set {
  const char* name;
  Lut_Converter_Set set;
  DWORD key;
};
const Engine_Set kColourSets[] = {
    {"CMY", Lut_Converter_Set::Standard, 1},
    {"CMYK", Lut_Converter_Set::Standard, 2},
    {"six inks", Lut_Converter_Set::Standard, 3},
    {"seven inks", Lut_Converter_Set::Seven_Ink, 1},
};

constexpr DWORD kTableBytes = kLutMaxPlanes * kLutPlaneBytes;

enum class Fill { Full, Random, Extremes };
std::vector<BYTE> table(Fill fill, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> t(kTableBytes);
  for (auto& b : t) {
    switch (fill) {
      case Fill::Full: b = 255; break;
      case Fill::Random: b = BYTE(rng()); break;
      case Fill::Extremes: b = rng() % 2 ? 255 : BYTE(rng() % 3); break;
    }
  }
  return t;
}

// Every neutral, every corner of the cube, then random colours, some of
// them repeated so that the cache serves them.
std::vector<BYTE> pixels() {
  std::vector<BYTE> px;
  for (int v = 0; v < 256; ++v) px.insert(px.end(), {BYTE(v), BYTE(v), BYTE(v)});
  for (int c = 0; c < 8; ++c) px.insert(px.end(), {BYTE(c & 4 ? 255 : 0), BYTE(c & 2 ? 255 : 0), BYTE(c & 1 ? 255 : 0)});
  std::mt19937 rng(77);
  const std::vector<BYTE> nodes = {0, 1, 254, 255};
  for (int k = 0; k < 12000; ++k) {
    const unsigned r = rng();
    if (r % 5 == 0) {
      for (int a = 0; a < 3; ++a) px.push_back(nodes[rng() % nodes.size()]);
    } else if (r % 7 == 0 && px.size() >= 30) {
      const size_t from = 3 * (rng() % (px.size() / 3));
      px.insert(px.end(), px.begin() + long(from), px.begin() + long(from) + 3);
    } else {
      for (int a = 0; a < 3; ++a) px.push_back(BYTE(rng()));
    }
  }
  return px;
}

std::vector<BYTE> convert(Color_LUT_Engine& engine, const std::vector<BYTE>& px, WORD stride) {
  std::vector<BYTE> out(size_t(stride) * kLutMaxPlanes, 0xEE);
  engine.Convert(px.data(), out.data(), 0, WORD(px.size() / 3));
  return out;
}

std::vector<BYTE> reference(const Engine_Set& s, const BYTE* t, const std::vector<BYTE>& px, WORD stride) {
  std::vector<BYTE> out(size_t(stride) * kLutMaxPlanes, 0xEE);
  Convert_Reference(s.set, s.key, t, px.data(), out.data(), stride, 0, WORD(px.size() / 3));
  return out;
}

TEST(LutEngineExactness, MatchesTheReferenceAtTheExtremes) {
  const std::vector<BYTE> px = pixels();
  const WORD stride = WORD(px.size() / 3);
  const struct {
    const char* name;
    Fill fill;
  } kTables[] = {{"full ink", Fill::Full}, {"random", Fill::Random}, {"0, 1, 2 and 255", Fill::Extremes}};
  for (const auto& s : kColourSets) {
    for (const auto& k : kTables) {
      SCOPED_TRACE(std::string(s.name) + ", " + k.name);
      const std::vector<BYTE> t = table(k.fill, 5);
      const BYTE* slot = t.data();
      Color_LUT_Engine* engine = Create_Color_LUT_Engine(s.key, &slot, stride, s.set);
      ASSERT_NE(engine, nullptr);
      EXPECT_EQ(convert(*engine, px, stride), reference(s, t.data(), px, stride));
      // Again, now largely from the cache.
      EXPECT_EQ(convert(*engine, px, stride), reference(s, t.data(), px, stride));
      Delete_Color_LUT_Engine(engine);
    }
  }
}

// A table switched through the slot serves every colour the engine meets
// from then on; colours it has already cached keep their earlier result.
TEST(LutEngineExactness, SwitchedTableServesNewColours) {
  for (const auto& s : kColourSets) {
    SCOPED_TRACE(s.name);
    const std::vector<BYTE> t0 = table(Fill::Random, 1), t1 = table(Fill::Random, 2);
    const std::vector<BYTE> first = {10, 200, 30}, second = {40, 50, 60};
    const BYTE* slot = t0.data();
    Color_LUT_Engine* engine = Create_Color_LUT_Engine(s.key, &slot, 1, s.set);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(convert(*engine, first, 1), reference(s, t0.data(), first, 1));
    slot = t1.data();
    EXPECT_EQ(convert(*engine, second, 1), reference(s, t1.data(), second, 1));
    EXPECT_EQ(convert(*engine, first, 1), reference(s, t0.data(), first, 1));
    slot = t0.data();
    const std::vector<BYTE> third = {90, 91, 92};
    EXPECT_EQ(convert(*engine, third, 1), reference(s, t0.data(), third, 1));
    Delete_Color_LUT_Engine(engine);
  }
}

}  // namespace
}  // namespace qv::imaging::lut_engine_exactness_test
