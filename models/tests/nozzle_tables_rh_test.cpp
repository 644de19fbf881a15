#include "models/nozzle_tables_rh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv::head_rh {
namespace {

template <typename It>
std::vector<uint16_t> sorted(It first, It last) {
  std::vector<uint16_t> v(first, last);
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<uint16_t> oneToN(uint16_t n) {
  std::vector<uint16_t> v(n);
  for (uint16_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(i + 1);
  return v;
}

// Each colour reads 160 entries: they must drive every nozzle exactly once,
// and the second half must read the same, so no nozzle prints twice or never.
TEST(HeadRh, ColourOrderKeepsOpeningAndDrivesEachNozzleOncePerColour) {
  const uint16_t opening[] = {1, 27, 34, 60, 65, 91, 98, 124, 129, 155, 7, 17, 40, 50};
  EXPECT_TRUE(std::equal(std::begin(opening), std::end(opening), kColourNozzleOrder.begin()));
  const auto half = kColourNozzleOrder.begin() + kColourNozzles;
  EXPECT_EQ(sorted(kColourNozzleOrder.begin(), half), oneToN(kColourNozzles));
  EXPECT_TRUE(std::equal(kColourNozzleOrder.begin(), half, half));
}

TEST(HeadRh, BlackOrdersPairBothColumnsOfEachRow) {
  const uint16_t opening[] = {8, 328, 48, 368, 88, 408, 128, 448};
  for (const auto* order : {&kBlackNozzleOrder1, &kBlackNozzleOrder2}) {
    EXPECT_TRUE(std::equal(std::begin(opening), std::end(opening), order->begin()));
    EXPECT_EQ(sorted(order->begin(), order->end()), oneToN(kBlackOrderEntries));
    for (size_t i = 0; i < order->size(); i += 2) EXPECT_EQ((*order)[i + 1], (*order)[i] + kBlackNozzles) << i;
  }
  EXPECT_NE(kBlackNozzleOrder1, kBlackNozzleOrder2);
}

TEST(HeadRh, ShiftTables) {
  struct Case {
    int table;
    size_t position;
    uint16_t shift;
  };
  // Colour: positions 0, 1 in block 1; 33 in block 2; 159 in block 5.
  const Case colour[] = {{0, 0, 2}, {0, 1, 0}, {0, 33, 1}, {0, 159, 0}, {1, 33, 1},
                         {2, 0, 0}, {2, 1, 1}, {2, 33, 2}, {2, 159, 1}};
  for (const Case& c : colour) EXPECT_EQ(kColourShiftTables[c.table][c.position], c.shift) << c.table << " " << c.position;
  // Black: one probe per quarter, at the group's first and second entries.
  const Case black[] = {{0, 0, 20}, {0, 161, 19}, {0, 320, 1}, {0, 481, 0},   {1, 0, 20}, {1, 160, 21},
                        {1, 322, 2}, {1, 482, 3}, {2, 1, 20}, {2, 162, 22}, {2, 320, 2}, {2, 639, 1}};
  for (const Case& c : black) EXPECT_EQ(kBlackShifts[c.table][c.position], c.shift) << c.table << " " << c.position;
}

TEST(HeadRh, BlackTablesFollowTheSkewAdjustment) {
  struct Case {
    uint8_t skew;
    bool at300;
    int order, shift;
  };
  const Case cases[] = {{2, false, 0, 0}, {0, true, 0, 0}, {5, true, 0, 0}, {0, false, 1, 2},
                        {1, false, 1, 2}, {3, false, 1, 1}, {255, false, 1, 1}};
  for (const Case& c : cases) {
    const BlackTables t = blackTablesFor(c.skew, c.at300);
    EXPECT_EQ(t.order, c.order) << int(c.skew) << " " << c.at300;
    EXPECT_EQ(t.shift, c.shift) << int(c.skew) << " " << c.at300;
  }
  EXPECT_EQ(&blackNozzleOrder(0), &kBlackNozzleOrder1);
  EXPECT_EQ(&blackNozzleOrder(1), &kBlackNozzleOrder2);
  EXPECT_EQ(kColourShifts[2], kColourShiftTables[2].data());
}

}  // namespace
}  // namespace qv::head_rh
