#include "modes/pen.h"

#include <gtest/gtest.h>

#include <vector>

#include "models/nozzle_tables_a.h"

namespace qv::formatter {
namespace {

PenSettings colourPen(uint16_t active, uint8_t planes) {
  PenSettings s;
  s.activeNozzles = active;
  s.colourCount = 3;
  s.columnBytes = 24;
  s.nozzleOrder = head_a::kColourNozzleOrder.data();
  for (auto& t : s.shiftTables) t = head_a::kColourNozzleShift.data();
  s.colourOffsets[0] = 184;
  s.colourOffsets[1] = 92;
  s.colourOffsets[2] = 0;
  s.planeCount = planes;
  s.kind = kPenColour;
  s.repeatCount = 1;
  s.dotUnit = 1;
  s.nozzleCount = 64;
  s.windowCount = 1;
  s.shiftResolution = 300;
  s.resolutionX = s.resolutionY = 600;
  s.coloursPerColumn = 3;
  return s;
}

PenSettings singleColourPen(uint16_t active, uint16_t nozzles, uint16_t windows, const uint16_t* shift, uint16_t shiftRes) {
  PenSettings s;
  s.activeNozzles = active;
  s.colourCount = 1;
  s.columnBytes = static_cast<uint16_t>(active / 8);
  s.shiftTables[0] = shift;
  s.planeCount = 1;
  s.kind = kPenBlack;
  s.repeatCount = 2;
  s.dotUnit = 1;
  s.nozzleCount = nozzles;
  s.windowCount = windows;
  s.shiftResolution = shiftRes;
  s.coloursPerColumn = 1;
  return s;
}

TEST(PenDescriptor, NewPenDefaults) {
  PenDescriptor pen(singleColourPen(192, 208, 1, head_a::kBlackNozzleShift.data(), 300));
  EXPECT_EQ(pen.VerticalOffset(), 0);
  EXPECT_EQ(pen.State(), 1);
  EXPECT_EQ(pen.FirstNozzle(), 16);
  EXPECT_EQ(pen.LastNozzle(), 207);
  EXPECT_EQ(pen.RepeatCount(), 2);
  EXPECT_EQ(pen.ColumnBytes(), 24);
  EXPECT_EQ(pen.Kind(), kPenBlack);
  EXPECT_EQ(pen.Enabled(), 0) << "left to the configuration";
}

TEST(PenDescriptor, ActiveWindows) {
  struct Case {
    const char* name;
    uint16_t active, nozzles, windows;
    std::vector<std::pair<uint16_t, bool>> off;  // nozzle, IsNozzleOff
  };
  const Case cases[] = {
      {"192 of 208", 192, 208, 1, {{0, true}, {15, true}, {16, false}, {207, false}, {208, true}}},
      {"two windows of 320",
       300,
       320,
       2,
       {{19, true}, {20, false}, {319, false}, {320, true}, {339, true}, {340, false}, {639, false}, {640, true}}},
      {"no windows", 64, 64, 0, {{0, true}, {63, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PenDescriptor pen(singleColourPen(c.active, c.nozzles, c.windows, nullptr, 600));
    for (auto [n, off] : c.off) EXPECT_EQ(pen.IsNozzleOff(n), off) << n;
  }
}

TEST(PenDescriptor, PlaneOffsetsAndReinit) {
  const uint16_t n = 64;
  PenDescriptor pen(colourPen(n, 6));
  EXPECT_EQ(pen.PlanesPerColour(), 2);
  const uint16_t built[] = {184 + n + 4, 184 + n + 4, 92 + n + 4, 92 + n + 4, n + 4, n + 4};
  for (uint8_t p = 0; p < 6; ++p) EXPECT_EQ(pen.PlaneRowOffset(p), built[p]) << int(p);
  EXPECT_EQ(pen.PlaneRowOffset(6), 0);
  EXPECT_EQ(pen.MaxRowOffset(), 184 + n);
  int32_t offsets[3] = {};
  pen.GetColourOffsets(offsets);
  EXPECT_EQ(offsets[0], 184);
  EXPECT_EQ(offsets[2], 0);

  pen.SetEnabled(1);
  pen.SetAltOffset(2);
  pen.SetVerticalOffset(9);
  pen.SetState(2);
  pen.SetFirstNozzle(30);
  pen.Reinit(colourPen(n, 6));
  for (uint8_t p = 0; p < 6; ++p) EXPECT_EQ(pen.PlaneRowOffset(p), built[p] - 4) << int(p);
  EXPECT_EQ(pen.VerticalOffset(), 0);
  EXPECT_EQ(pen.State(), 1);
  EXPECT_EQ(pen.FirstNozzle(), 0);
  EXPECT_EQ(pen.Enabled(), 1) << "the configuration's settings survive";
  EXPECT_EQ(pen.AltOffset(), 2);
}

TEST(PenDescriptor, SetPlaneCountKeepsPlanesPerColour) {
  PenDescriptor pen(colourPen(64, 6));
  pen.SetPlaneCount(3);
  EXPECT_EQ(pen.PlaneCount(), 3);
  EXPECT_EQ(pen.PlanesPerColour(), 2);
}

TEST(PenDescriptor, NozzleShift) {
  const std::vector<uint16_t> table = {8, 1, 2, 3, 7, 0};
  struct Case {
    uint16_t shiftRes, nozzle, dpi, want;
  };
  const Case cases[] = {
      {300, 0, 600, 16}, {300, 0, 300, 8}, {300, 0, 1200, 32},
      {600, 1, 300, 1},  {600, 2, 300, 1}, {600, 3, 300, 1},  {600, 4, 200, 2},
      {600, 4, 600, 7},  {300, 4, 150, 3},
      // A resolution of 0 has no shift rather than a division by zero.
      {0, 0, 600, 0},    {300, 0, 0, 0},   {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PenDescriptor pen(singleColourPen(6, 6, 1, table.data(), c.shiftRes));
    EXPECT_EQ(pen.NozzleShift(0, c.nozzle, c.dpi), c.want) << c.shiftRes << " " << c.nozzle << " " << c.dpi;
  }
  PenDescriptor pen(singleColourPen(6, 6, 1, table.data(), 300));
  EXPECT_EQ(pen.NozzleShift(1, 0, 600), 0) << "no table for a colour the pen lacks";
  EXPECT_EQ(pen.NozzleShift(0, 6, 600), 0) << "no nozzle past the head";
}

TEST(PenDescriptor, FamilyATablesShiftEvenNozzles) {
  PenDescriptor pen(colourPen(64, 3));
  EXPECT_EQ(pen.NozzleShift(2, 0, 600), 16);
  EXPECT_EQ(pen.NozzleShift(2, 1, 600), 0);
  EXPECT_EQ(pen.NozzleOrder()[0], 8);
  EXPECT_EQ(pen.NozzleOrder()[7], 1);
  EXPECT_EQ(pen.NozzleOrder()[8], 16);
}

}  // namespace
}  // namespace qv::formatter
