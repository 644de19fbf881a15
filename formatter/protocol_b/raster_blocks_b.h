// How a protocol-B swath's planes become raster blocks: where each plane's
// rows start on the head, how many rows are sent, and how they are cut into
// blocks. Pure arithmetic, kept apart from the writer so the cases can be
// checked one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol_b/protocol_b.h"

namespace qv::formatter::protocol_b {

// One plane as it is sent. Sent row k is padding (zero) below leadRows and
// from leadRows + dataRows on; row k otherwise is the swath's row
// sourceRow + k (rows counted from the swath's first column; negative rows
// lie before it).
struct PlanePlan {
  uint8_t planeByte = 0;      // the swath header's block tag: 1..3 colour plane, 0 black
  uint16_t startRow = 0;      // printed start row (colour), 0 for black
  uint32_t rows = 0;          // rows sent
  int64_t sourceRow = 0;      // swath row of sent row 0
  uint32_t leadRows = 0;      // sent rows before the plane's own first row
  uint32_t dataRows = 0;      // the plane's own rows
  uint8_t blockCount = 0;
  std::array<uint16_t, kMaxBlocks> blockRows{};
};

// Cuts `rows` into blocks of at most maxRows: all at once when they fit, half
// of them (rounded up to a multiple of 6) when fewer than two blocks remain,
// else a full block. Gives the number of blocks; rows that would need more
// than kMaxBlocks are left uncut.
size_t cutBlocks(uint32_t rows, uint16_t maxRows, std::array<uint16_t, kMaxBlocks>& out);

// Colour plane c (0..2) with `planeRows` rows whose first row lies `planeStart`
// rows after the swath's first, `planeOffset` rows into the swath data.
// lowRes: resolution code 0, whose colour columns sit closer together.
PlanePlan planColourPlane(int plane, uint16_t planeRows, uint16_t planeStart, int64_t planeOffset, bool lowRes);
// The black plane of `rows` rows at the swath's first row.
PlanePlan planBlackPlane(uint16_t rows);

}  // namespace qv::formatter::protocol_b
