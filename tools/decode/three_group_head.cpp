#include "three_group_head.h"

#include <algorithm>

#include "models/formatter_tables.h"
#include "models/nozzle_tables_a.h"
#include "models/print_modes_rj.h"

namespace qv::decode::three_group {
namespace {

constexpr int32_t kHeadBaseRows = 600;
// Rows the black pen's nozzles lie below the colour pen's, by its window.
constexpr int32_t kBlackRowOffsetLong = 20, kBlackRowOffsetShort = 34;
constexpr uint8_t kColourGroupBytes = head_a::kColourGroups * head_a::kColourNozzles / 8;

constexpr Grid kGrids[] = {{formatter::kRes300, 300, 600, 300, 2},
                           {formatter::kRes600, 600, 600, 600, 1},
                           {formatter::kRes1200, 1200, 1200, 600, 1},
                           {formatter::kRes2400, 2400, 1200, 600, 1}};

}  // namespace

const Grid* gridFor(int32_t code) {
  for (const Grid& g : kGrids)
    if (g.code == code) return &g;
  return nullptr;
}

uint8_t groupBytesOf(uint32_t pen, int32_t resolutionCode, int32_t printMode) {
  if (pen != kPenBlack) return kColourGroupBytes;
  return static_cast<uint8_t>(modes_rj::blackNozzles(resolutionCode, printMode) / 8);
}

// Byte b of a colour or photo group is byte b % 8 of colour b / 8; bit i of a
// byte drives the nozzle that order entry 8b + i names.
std::string placeSwath(DecodedPage& pg, const Grid& grid, const Swath& s, std::span<const uint8_t> groups) {
  SwathRecord& rec = pg.swaths.back();
  const int32_t rowsPerBase = grid.rowsDown / kHeadBaseRows;
  const int32_t subRows = grid.across / grid.nozzleRes;
  const bool black = s.pen == kPenBlack;
  const int32_t last = black ? s.groupBytes * 8 - 1 : head_a::kColourNozzles - 1;
  int32_t offsets[head_a::kColourGroups] = {0, 0, 0};
  if (!black)
    std::copy(head_a::kColourGroupOffsets.begin(), head_a::kColourGroupOffsets.end(), offsets);
  else if (s.printMode != formatter::kModeBlack)
    offsets[0] = s.groupBytes * 8 == head_a::kBlackNozzles ? kBlackRowOffsetLong : kBlackRowOffsetShort;
  const uint16_t* order = black                  ? head_a::kBlackNozzleOrder.data()
                          : s.pen == kPenPhoto ? head_a::kPhotoNozzleOrder.data()
                                               : head_a::kColourNozzleOrder.data();
  const uint16_t* shifts = black                  ? head_a::kBlackNozzleShift.data()
                           : s.pen == kPenPhoto ? head_a::kPhotoNozzleShift.data()
                                                : head_a::kColourNozzleShift.data();
  const int32_t shiftScale = std::max<int32_t>(1, grid.nozzleRes / head_a::kShiftResolution);
  // Vertical alignment holds one pen back by whole rows (even ones at 300 dpi).
  int32_t hold = 0;
  if (s.pen == kPenColour && s.verticalAdj < kVerticalCentre) hold = (kVerticalCentre - s.verticalAdj) * rowsPerBase;
  if (s.pen != kPenColour && s.verticalAdj > kVerticalCentre) hold = (s.verticalAdj - kVerticalCentre) * rowsPerBase;
  if (grid.code == formatter::kRes300) hold -= hold % 2;
  static constexpr Ink kColourInks[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  static constexpr Ink kPhotoInks[3] = {Ink::LightCyan, Ink::LightMagenta, Ink::Black};
  static constexpr int kColourChannels[3] = {0, 1, 2}, kPhotoChannels[3] = {5, 6, 4};

  for (size_t a = 0; a < rec.groups; ++a) {
    const uint8_t* grp = groups.data() + a * s.groupBytes;
    for (size_t b = 0; b < s.groupBytes; ++b) {
      const uint8_t byte = grp[b];
      if (!byte) continue;
      const int c = black ? 0 : static_cast<int>(b / 8);
      const size_t g = black ? b : b % 8;
      for (int i = 0; i < 8; ++i) {
        if (!(byte & (1u << i))) continue;
        const int32_t n = order[8 * g + i] - 1;
        const int64_t row = int64_t{n - last - offsets[c]} * rowsPerBase + rec.planningRow - hold;
        const int64_t x = int64_t{s.columnStart} + static_cast<int64_t>(a) - int64_t{shifts[n]} * shiftScale;
        const int64_t pixel = x * subRows + s.subRow;
        const Ink ink = black ? Ink::Black : s.pen == kPenPhoto ? kPhotoInks[c] : kColourInks[c];
        ++rec.decodedDots[static_cast<size_t>(black ? 3 : s.pen == kPenPhoto ? kPhotoChannels[c] : kColourChannels[c])];
        if (row < 0 || pixel < 0) {
          ++pg.dotsOffPage;
          continue;
        }
        if (row >= pg.sheetRows || pixel >= pg.sheetColumns)
          return "page " + std::to_string(pg.index + 1) + ": " + inkName(ink) + " dot at row " + std::to_string(row) +
                 ", column " + std::to_string(pixel) + " lies beyond the " + std::to_string(pg.sheetColumns) +
                 " x " + std::to_string(pg.sheetRows) + " sheet";
        pg.plane(ink).set(static_cast<uint32_t>(row), static_cast<uint32_t>(pixel));
      }
    }
  }
  return {};
}

}  // namespace qv::decode::three_group
