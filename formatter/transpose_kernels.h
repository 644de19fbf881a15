// Helpers shared by the bit transposers.
#pragma once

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

}  // namespace qv::formatter::transpose
