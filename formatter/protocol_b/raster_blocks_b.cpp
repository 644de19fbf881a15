#include "protocol_b/raster_blocks_b.h"

namespace qv::formatter::protocol_b {
namespace {

// The printer takes rows in sixes and a colour plane in at least 300 rows;
// its colour planes start on a multiple of 3.
constexpr uint32_t kRowMultiple = 6;
constexpr uint32_t kMinColourRows = 300;
constexpr uint32_t kStartMultiple = 3;
// Columns between the colour planes' nozzle rows on the head, at 600 dpi and
// at resolution code 0; plane 2 is the reference.
constexpr uint16_t kPlaneLead[3] = {97, 55, 0};
constexpr uint16_t kPlaneLeadLowRes[3] = {48, 27, 0};

uint32_t roundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

}  // namespace

size_t cutBlocks(uint32_t rows, uint16_t maxRows, std::array<uint16_t, kMaxBlocks>& out) {
  size_t n = 0;
  while (rows > 0 && n < kMaxBlocks) {
    uint32_t take = maxRows;
    if (rows <= maxRows)
      take = rows;
    else if (rows < 2u * maxRows)
      take = roundUp((rows + 1) / 2, kRowMultiple);
    out[n++] = static_cast<uint16_t>(take);
    rows -= take;
  }
  return n;
}

PlanePlan planColourPlane(int plane, uint16_t planeRows, uint16_t planeStart, int64_t planeOffset, bool lowRes) {
  PlanePlan p;
  p.planeByte = static_cast<uint8_t>(plane + 1);
  if (planeRows == 0) return p;  // start row 0, no blocks
  const uint32_t start = uint32_t{planeStart} + (lowRes ? kPlaneLeadLowRes : kPlaneLead)[plane];
  p.leadRows = start % kStartMultiple;
  p.startRow = static_cast<uint16_t>(start - p.leadRows);
  p.dataRows = planeRows;
  p.sourceRow = planeOffset - p.leadRows;
  const uint32_t rows = planeRows + p.leadRows;
  p.rows = rows < kMinColourRows ? kMinColourRows : roundUp(rows, kRowMultiple);
  p.blockCount = static_cast<uint8_t>(cutBlocks(p.rows, kColourBlockRows, p.blockRows));
  return p;
}

PlanePlan planBlackPlane(uint16_t rows) {
  PlanePlan p;
  p.dataRows = rows;
  p.rows = roundUp(rows, kRowMultiple);
  p.blockCount = static_cast<uint8_t>(cutBlocks(p.rows, kBlackBlockRows, p.blockRows));
  return p;
}

}  // namespace qv::formatter::protocol_b
