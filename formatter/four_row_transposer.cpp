#include <cassert>

#include "formatter/bit_transposer.h"
#include "transpose_kernels.h"

namespace qv::formatter {

uint32_t FourRowTransposer::ColumnsWritten(uint16_t bitCount) const {
  return bitCount == 0 ? 0 : ((bitCount - 1u) / 4u + 1u) * 4u;
}

// As the eight-row transposer, keeping pixels 0, 2, 4 and 6 of each byte.
bool FourRowTransposer::Transpose(const uint8_t* const rows[kRows], uint32_t, uint8_t* out, uint16_t firstByte,
                                  uint16_t stride, uint16_t bitCount, size_t outRoom) const {
  if (bitCount == 0) return false;
  const uint32_t wanted = ColumnsWritten(bitCount);
  const uint32_t columns = transpose::FitColumns(wanted, stride, outRoom);
  assert(columns == wanted && "transposed columns pass the end of the swath buffer");
  const uint8_t* r[kRows];
  for (int i = 0; i < kRows; ++i) r[i] = rows[i] + firstByte;

  uint64_t seen = 0;
  uint8_t* o = out;
  const size_t step = stride;
  uint32_t k = 0;
  for (size_t c = 0; k < columns; ++c) {
    const uint64_t x = transpose::Gather(r, c);
    seen |= x;
    const uint64_t t = x ? transpose::Transpose8x8(x) : 0;
    // Column 4c + j is pixel 2j, bit 7 − 2j of every row byte.
    const uint32_t n = columns - k < 4 ? columns - k : 4;
    for (uint32_t j = 0; j < n; ++j, o += step) *o = static_cast<uint8_t>(t >> (8 * (7 - 2 * j)));
    k += n;
  }
  return seen != 0;
}

}  // namespace qv::formatter
