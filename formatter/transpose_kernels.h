// Helpers shared by the bit transposers.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace qv::formatter::transpose {

// Columns of n that fit in room bytes at the given stride: column k lands at
// k × stride.
inline uint32_t FitColumns(uint32_t n, uint16_t stride, size_t room) {
  if (room == 0) return 0;
  if (stride == 0) return n;
  const size_t fit = (room - 1) / stride + 1;
  return fit < n ? static_cast<uint32_t>(fit) : n;
}

// Byte c of the eight rows as one word, row i in byte i.
inline uint64_t Gather(const uint8_t* const rows[8], size_t c) {
  uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x |= static_cast<uint64_t>(rows[i][c]) << (8 * i);
  return x;
}

// 8×8 bit transpose: bit k of byte i moves to bit i of byte k.
inline uint64_t Transpose8x8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Output columns for bitCount pixels when each row byte yields PixelsPerByte
// of them: rounded up to whole row bytes.
template <uint32_t PixelsPerByte>
inline uint32_t ColumnsFor(uint16_t bitCount) {
  return bitCount == 0 ? 0 : ((bitCount - 1u) / PixelsPerByte + 1u) * PixelsPerByte;
}

// The body of both transposers. One 8×8 bit transpose per input byte column:
// read each row's byte once and write each output byte once. Each byte column
// gives PixelsPerByte output columns, pixels 0, 8 / PixelsPerByte, ... of it.
template <uint32_t PixelsPerByte>
bool TransposeRows(const uint8_t* const rows[8], uint8_t* out, uint16_t firstByte, uint16_t stride,
                   uint16_t bitCount, size_t outRoom) {
  static_assert(PixelsPerByte == 8 || PixelsPerByte == 4);
  constexpr uint32_t kPixelStep = 8 / PixelsPerByte;
  if (bitCount == 0) return false;
  const uint32_t wanted = ColumnsFor<PixelsPerByte>(bitCount);
  const uint32_t columns = FitColumns(wanted, stride, outRoom);
  assert(columns == wanted && "transposed columns pass the end of the swath buffer");
  const uint8_t* r[8];
  for (int i = 0; i < 8; ++i) r[i] = rows[i] + firstByte;

  uint64_t seen = 0;
  uint8_t* o = out;
  const size_t step = stride;
  uint32_t k = 0;
  for (size_t c = 0; k < columns; ++c) {
    const uint64_t x = Gather(r, c);
    seen |= x;
    const uint64_t t = x ? Transpose8x8(x) : 0;
    // Column PixelsPerByte·c + j is pixel kPixelStep·j, bit 7 − kPixelStep·j of every row byte.
    const uint32_t n = columns - k < PixelsPerByte ? columns - k : PixelsPerByte;
    for (uint32_t j = 0; j < n; ++j, o += step) *o = static_cast<uint8_t>(t >> (8 * (7 - kPixelStep * j)));
    k += n;
  }
  return seen != 0;
}

}  // namespace qv::formatter::transpose
