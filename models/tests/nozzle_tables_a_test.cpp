#include "models/nozzle_tables_a.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::head_a {
namespace {

TEST(HeadA, NozzleOrderDrivesEachNozzleOnce) {
  EXPECT_EQ(kBlackNozzleOrder[0], 8);
  EXPECT_EQ(kBlackNozzleOrder[7], 1);
  EXPECT_EQ(kBlackNozzleOrder[8], 16);
  EXPECT_EQ(kBlackNozzleOrder[207], 201);
  auto sorted = kBlackNozzleOrder;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i + 1);
  EXPECT_TRUE(std::equal(kColourNozzleOrder.begin(), kColourNozzleOrder.end(), kBlackNozzleOrder.begin()));
  EXPECT_EQ(kPhotoNozzleOrder, kColourNozzleOrder);
}

TEST(HeadA, EvenNozzlesShiftEightDots) {
  for (size_t i = 0; i < kBlackNozzleShift.size(); ++i) EXPECT_EQ(kBlackNozzleShift[i], i % 2 ? 0 : 8) << i;
  EXPECT_TRUE(std::equal(kColourNozzleShift.begin(), kColourNozzleShift.end(), kBlackNozzleShift.begin()));
}

TEST(HeadA, BlackNozzlesAndOffset) {
  struct Case {
    int32_t resolution, mode;
    bool borderless;
    uint16_t active;
    int32_t offset;
  };
  const Case cases[] = {
      {0, 10, false, 208, 0},  {1, 10, true, 192, 0},   {2, 11, false, 192, 34}, {1, 13, false, 208, 20},
      {0, 12, false, 208, 20}, {1, 12, false, 192, 34}, {9, 14, true, 192, 34},  {10, 10, false, 208, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlackActiveNozzles(c.resolution, c.mode, c.borderless), c.active) << c.resolution << "/" << c.mode;
    EXPECT_EQ(BlackRowOffset(c.resolution, c.mode, c.borderless), c.offset) << c.resolution << "/" << c.mode;
  }
}

}  // namespace
}  // namespace qv::head_a
