// The three-group head of the family-B printers that carry it (a colour pen
// of three 64-nozzle groups, a black pen of 208 or 192 active nozzles, on
// some a photo pen like the colour one): the page grids it prints at and where
// the dots of one of its swaths land. Shared by the readers of every
// protocol these printers speak.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "decode/decoder.h"

namespace qv::decode::three_group {

inline constexpr uint32_t kPenColour = 1, kPenBlack = 2, kPenPhoto = 5;
inline constexpr uint32_t kLeftToRight = 1, kRightToLeft = 2;
inline constexpr uint32_t kPaperUnitsPerInch = 1200, kCarriageUnitsPerInch = 2400;
// A swath's dots lie at most this many rows above its reference nozzle.
inline constexpr int64_t kHeadReachRows = 600;
inline constexpr int32_t kVerticalCentre = 8;

// The page grid of a resolution code: plane columns and rows per inch, the
// nozzle pitch of the swaths and the rows one raster line spans.
struct Grid {
  int32_t code;
  uint16_t across, rowsDown, nozzleRes;
  uint8_t rowsPerLine;
  int32_t unitsPerColumn() const { return static_cast<int32_t>(kCarriageUnitsPerInch / nozzleRes); }
  int32_t unitsPerDot() const { return static_cast<int32_t>(kCarriageUnitsPerInch / across); }
};
// Null for a code the head does not print at (0, 1, 2 and 4 it does).
const Grid* gridFor(int32_t resolutionCode);

// Bytes of one group of the pen's swaths in the print mode.
uint8_t groupBytesOf(uint32_t pen, int32_t resolutionCode, int32_t printMode);

struct Swath {
  uint32_t pen;
  uint8_t groupBytes;
  int32_t printMode;
  uint8_t verticalAdj;   // centred on kVerticalCentre
  int32_t columnStart;   // nozzle column of group 0
  int32_t subRow;        // which dot of its column the swath fires
};

// Places the groups of the page's last swath record, group a at nozzle
// column columnStart + a, on the page's planes: undoes the nozzle order and
// shifts, the pens' row offsets and the vertical alignment. Dots above or left
// of the page are counted; one beyond the sheet is a fault, returned as its
// message (empty when all is well).
std::string placeSwath(DecodedPage& page, const Grid& grid, const Swath& swath, std::span<const uint8_t> groups);

}  // namespace qv::decode::three_group
