#include "masks/bit_transposer.h"

#include <cassert>

#include "masks/transpose_kernels.h"

namespace qv::formatter {

namespace {

// Output column k of a transposer taking `step` pixels apart from each row
// byte: bit i is pixel (k mod perByte) × step of row i's byte k div perByte.
bool TransposeReference(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out, uint16_t firstByte,
                        uint16_t stride, uint16_t bitCount, size_t outRoom, uint32_t perByte) {
  if (bitCount == 0) return false;
  const uint32_t step = 8 / perByte;
  const uint32_t wanted = ((bitCount - 1u) / perByte + 1u) * perByte;
  const uint32_t columns = transpose::FitColumns(wanted, stride, outRoom);
  assert(columns == wanted && "transposed columns pass the end of the swath buffer");
  bool any = false;
  for (uint32_t k = 0; k < columns; ++k) {
    const uint32_t c = firstByte + k / perByte;
    const uint32_t bit = 7 - (k % perByte) * step;
    uint8_t v = 0;
    for (int i = 0; i < BitTransposer::kRows; ++i) {
      const uint8_t b = rows[i][c];
      if (b != 0) any = true;
      v |= static_cast<uint8_t>(((b >> bit) & 1u) << i);
    }
    out[static_cast<size_t>(k) * stride] = v;
  }
  return any;
}

}  // namespace

bool TransposeEightRowsReference(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out, uint16_t firstByte,
                                 uint16_t stride, uint16_t bitCount, size_t outRoom) {
  return TransposeReference(rows, out, firstByte, stride, bitCount, outRoom, 8);
}

bool TransposeFourRowsReference(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out, uint16_t firstByte,
                                uint16_t stride, uint16_t bitCount, size_t outRoom) {
  return TransposeReference(rows, out, firstByte, stride, bitCount, outRoom, 4);
}

}  // namespace qv::formatter
