// Helpers shared by the bit transposers.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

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
  return uint64_t{rows[0][c]} | uint64_t{rows[1][c]} << 8 | uint64_t{rows[2][c]} << 16 |
         uint64_t{rows[3][c]} << 24 | uint64_t{rows[4][c]} << 32 | uint64_t{rows[5][c]} << 40 |
         uint64_t{rows[6][c]} << 48 | uint64_t{rows[7][c]} << 56;
}

// Gather for sixteen byte columns c .. c + 15 at once (all readable): a
// byte-matrix transpose by interleaving rows in pairs, then pairs of pairs.
inline void Gather16(const uint8_t* const rows[8], size_t c, uint64_t out[16]) {
  __m128i a[8];
  for (int i = 0; i < 8; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + c));
  const __m128i p01l = _mm_unpacklo_epi8(a[0], a[1]), p01h = _mm_unpackhi_epi8(a[0], a[1]);
  const __m128i p23l = _mm_unpacklo_epi8(a[2], a[3]), p23h = _mm_unpackhi_epi8(a[2], a[3]);
  const __m128i p45l = _mm_unpacklo_epi8(a[4], a[5]), p45h = _mm_unpackhi_epi8(a[4], a[5]);
  const __m128i p67l = _mm_unpacklo_epi8(a[6], a[7]), p67h = _mm_unpackhi_epi8(a[6], a[7]);
  const __m128i q[8] = {_mm_unpacklo_epi16(p01l, p23l), _mm_unpackhi_epi16(p01l, p23l),
                        _mm_unpacklo_epi16(p01h, p23h), _mm_unpackhi_epi16(p01h, p23h),
                        _mm_unpacklo_epi16(p45l, p67l), _mm_unpackhi_epi16(p45l, p67l),
                        _mm_unpacklo_epi16(p45h, p67h), _mm_unpackhi_epi16(p45h, p67h)};
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi32(q[k], q[k + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 2), _mm_unpackhi_epi32(q[k], q[k + 4]));
  }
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
  size_t c = 0;
  // Runs of sixteen whole byte columns, then single whole columns, their
  // stores unrolled; the last partial column on its own.
  constexpr uint32_t kRun = 16;
  for (; columns - k >= kRun * PixelsPerByte; c += kRun) {
    uint64_t words[kRun];
    Gather16(r, c, words);
    for (uint32_t q = 0; q < kRun; ++q, k += PixelsPerByte) {
      const uint64_t x = words[q];
      seen |= x;
      const uint64_t t = x ? Transpose8x8(x) : 0;
#pragma GCC unroll 8
      for (uint32_t j = 0; j < PixelsPerByte; ++j, o += step) *o = static_cast<uint8_t>(t >> (8 * (7 - kPixelStep * j)));
    }
  }
  for (; columns - k >= PixelsPerByte; ++c, k += PixelsPerByte) {
    const uint64_t x = Gather(r, c);
    seen |= x;
    const uint64_t t = x ? Transpose8x8(x) : 0;
#pragma GCC unroll 8
    for (uint32_t j = 0; j < PixelsPerByte; ++j, o += step) *o = static_cast<uint8_t>(t >> (8 * (7 - kPixelStep * j)));
  }
  for (; k < columns; ++c) {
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
