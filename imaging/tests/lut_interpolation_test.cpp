// The colour engine's interpolation checked against weights worked out by
// hand, so that a node paired with the wrong weight, a wrong axis step or a
// wrong order of the truncating products shows even where the engine and its
// reference agree.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "colour/lut_engine.h"

namespace qv::imaging::lut_interpolation_test {
namespace {

// A CMY table that is zero except at the given nodes; plane p holds
// value + 50 × p there.
std::vector<BYTE> sparseTable(std::initializer_list<std::pair<DWORD, BYTE>> nodes) {
  std::vector<BYTE> t(3 * kLutPlaneBytes, 0);
  for (const auto& [node, value] : nodes)
    for (DWORD p = 0; p < 3; ++p) t[p * kLutPlaneBytes + node] = BYTE(value + 50 * p);
  return t;
}

std::array<BYTE, 3> convertOne(const std::vector<BYTE>& table, BYTE r, BYTE g, BYTE b) {
  const BYTE* slot = table.data();
  Color_LUT_Engine* engine = Create_Color_LUT_Engine(1, &slot, 1);
  EXPECT_NE(engine, nullptr);
  const BYTE px[3] = {r, g, b};
  std::array<BYTE, 3> out{};
  if (engine) engine->Convert(px, out.data(), 0, 1);
  Delete_Color_LUT_Engine(engine);
  return out;
}

// (100, 150, 200): Z = 637369, 431766, 226163 -> nodes (9, 6, 3) with
// fractions 47545, 38550, 29555. Weights in evaluation order:
//   W00 = P(17991, 26986) = 7408   A01 = P(17991, 38550) = 10582
//   A10 = P(26986, 47545) = 19577  A11 = P(47545, 38550) = 27967
//   W000 4067  W001 3340  W010 5809  W011 4772
//   W100 10748 W101 8828  W110 15354 W111 12612   (sum 65530)
// Base node 9 × 289 + 6 × 17 + 3 = 2706; +1 along byte 2, +17 along byte 1,
// +289 along byte 0.
TEST(LutInterpolation, EveryNodeTakesItsOwnWeight) {
  const auto table = sparseTable({{2706, 10}, {2707, 20}, {2723, 30}, {2724, 40},
                                  {2995, 50}, {2996, 60}, {3012, 70}, {3013, 80}});
  // (4067·10 + 3340·20 + 5809·30 + 4772·40 + 10748·50 + 8828·60 + 15354·70 + 12612·80) >> 16 = 55;
  // 50 more on every node adds 50 × 65530 to the sum: 105, then 155.
  EXPECT_EQ(convertOne(table, 100, 150, 200), (std::array<BYTE, 3>{55, 105, 155}));
}

}  // namespace
}  // namespace qv::imaging::lut_interpolation_test
