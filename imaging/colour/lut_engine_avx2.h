// The colour engine's interpolation for processors with AVX2 and FMA: eight
// missed colours at a time, their weights worked out side by side in 32-bit
// lanes, then each colour's weighted sum over its eight nodes. Compiled for
// AVX2 whatever the build's flags; the engine calls it only after asking
// the processor (Lut_Kernel_Supported).
#pragma once

#include <cstdint>
#include <cstring>

#include "colour/lut_engine.h"

#include <immintrin.h>

#define QV_LUT_AVX2 __attribute__((target("avx2,fma")))

namespace qv::imaging {
namespace lut_avx2 {

constexpr int kLanes = 8;
constexpr int kStep0 = int(kLutPaddedPoints * kLutPaddedPoints);
constexpr int kStep1 = int(kLutPaddedPoints);

// Z = (255 - b) * 2^20 / 255 without a division: with y = 4112 (255 - b),
// Z = y + ((y + 257) >> 16), exact for every byte (checked where the scalar
// form is defined).
QV_LUT_AVX2 inline __m256i gridZ(__m256i b) {
  const __m256i x = _mm256_sub_epi32(_mm256_set1_epi32(255), b);
  const __m256i y = _mm256_add_epi32(_mm256_slli_epi32(x, 12), _mm256_slli_epi32(x, 4));
  return _mm256_add_epi32(y, _mm256_srli_epi32(_mm256_add_epi32(y, _mm256_set1_epi32(257)), 16));
}

// P(x, y) = (x * y) >> 16 for x, y up to 1.0 (65536). The 32-bit product
// wraps only for 1.0 × 1.0, to 0; bit 16 of x & y puts the 1.0 back, and is
// 0 in every other case.
QV_LUT_AVX2 inline __m256i mul16(__m256i x, __m256i y) {
  return _mm256_or_si256(_mm256_srli_epi32(_mm256_mullo_epi32(x, y), 16),
                         _mm256_and_si256(_mm256_and_si256(x, y), _mm256_set1_epi32(0x10000)));
}

// Weights of eight colours, corner by corner in the order W000 .. W111 (the
// documented order of the truncating products), and each colour's base node
// in the padded grid.
[[gnu::always_inline]] QV_LUT_AVX2 inline void weights(const DWORD* tags, float (&weight)[8][kLanes], DWORD (&base)[kLanes]) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i fractionMask = _mm256_set1_epi32(0xFFFF);
  const __m256i one = _mm256_set1_epi32(65536);
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tags));
  const __m256i b0 = _mm256_and_si256(_mm256_srli_epi32(t, 16), byteMask);
  const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(t, 8), byteMask);
  const __m256i b2 = _mm256_and_si256(t, byteMask);
  const __m256i z0 = gridZ(b0), z1 = gridZ(b1), z2 = gridZ(b2);
  const __m256i f0 = _mm256_and_si256(z0, fractionMask), g0 = _mm256_sub_epi32(one, f0);
  const __m256i f1 = _mm256_and_si256(z1, fractionMask), g1 = _mm256_sub_epi32(one, f1);
  const __m256i f2 = _mm256_and_si256(z2, fractionMask), g2 = _mm256_sub_epi32(one, f2);
  const __m256i node = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(z0, 16), _mm256_set1_epi32(kStep0)),
                       _mm256_mullo_epi32(_mm256_srli_epi32(z1, 16), _mm256_set1_epi32(kStep1))),
      _mm256_srli_epi32(z2, 16));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(base), node);

  const __m256i w00 = mul16(g0, g1), a01 = mul16(g0, f1), a10 = mul16(g1, f0), a11 = mul16(f0, f1);
  __m256i w[8] = {mul16(w00, g2), mul16(w00, f2), mul16(a01, g2), mul16(a01, f2),
                  mul16(a10, g2), mul16(a10, f2), mul16(a11, g2), mul16(a11, f2)};
  // Neutral colours take the two diagonal nodes only.
  const __m256i neutral = _mm256_and_si256(_mm256_cmpeq_epi32(b0, b1), _mm256_cmpeq_epi32(b1, b2));
  w[0] = _mm256_blendv_epi8(w[0], g2, neutral);
  for (int c = 1; c < 7; ++c) w[c] = _mm256_andnot_si256(neutral, w[c]);
  w[7] = _mm256_blendv_epi8(w[7], f2, neutral);
  for (int c = 0; c < 8; ++c) _mm256_storeu_ps(weight[c], _mm256_cvtepi32_ps(w[c]));
}

// Up to four planes: a node is four floats, so one load takes the two nodes
// that differ along the last axis, and four loads take all eight.
QV_LUT_AVX2 inline uint64_t sumOfFour(const float* node, const float (&weight)[8][kLanes], int j) {
  const auto pair = [&](int c) QV_LUT_AVX2 {
    return _mm256_set_m128(_mm_broadcast_ss(&weight[c + 1][j]), _mm_broadcast_ss(&weight[c][j]));
  };
  constexpr int F = 4;
  __m256 s0 = _mm256_mul_ps(_mm256_loadu_ps(node), pair(0));
  __m256 s1 = _mm256_mul_ps(_mm256_loadu_ps(node + kStep1 * F), pair(2));
  s0 = _mm256_fmadd_ps(_mm256_loadu_ps(node + kStep0 * F), pair(4), s0);
  s1 = _mm256_fmadd_ps(_mm256_loadu_ps(node + (kStep0 + kStep1) * F), pair(6), s1);
  const __m256 s = _mm256_add_ps(s0, s1);
  const __m128 sum = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  __m128i v = _mm_srli_epi32(_mm_cvttps_epi32(sum), 16);
  v = _mm_packus_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  return uint32_t(_mm_cvtsi128_si32(v));
}

// Five to eight planes: a node is eight floats, one load per corner.
QV_LUT_AVX2 inline uint64_t sumOfEight(const float* node, const float (&weight)[8][kLanes], int j) {
  constexpr int F = 8;
  constexpr int corner[8] = {0, 1, kStep1, kStep1 + 1, kStep0, kStep0 + 1, kStep0 + kStep1, kStep0 + kStep1 + 1};
  __m256 s0 = _mm256_mul_ps(_mm256_load_ps(node + corner[0] * F), _mm256_broadcast_ss(&weight[0][j]));
  __m256 s1 = _mm256_mul_ps(_mm256_load_ps(node + corner[1] * F), _mm256_broadcast_ss(&weight[1][j]));
  // Unrolled, so the corners' offsets are constants of the loads rather
  // than a table read per corner.
#pragma GCC unroll 3
  for (int c = 2; c < 8; c += 2) {
    s0 = _mm256_fmadd_ps(_mm256_load_ps(node + corner[c] * F), _mm256_broadcast_ss(&weight[c][j]), s0);
    s1 = _mm256_fmadd_ps(_mm256_load_ps(node + corner[c + 1] * F), _mm256_broadcast_ss(&weight[c + 1][j]), s1);
  }
  const __m256i v = _mm256_srli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(s0, s1)), 16);
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
}

// Eight bytes to a plane row at any alignment.
QV_LUT_AVX2 inline void storeLow(BYTE* at, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v); }
QV_LUT_AVX2 inline void storeHigh(BYTE* at, __m128i v) { storeLow(at, _mm_unpackhi_epi64(v, v)); }

// Transposes the results of pixels 0..7 (plane p in byte p of each word) into
// eight bytes per plane at out + p * stride.
template <int Planes>
QV_LUT_AVX2 inline void writeEight(const uint64_t* words, BYTE* out, size_t stride) {
  if constexpr (Planes <= 4) {
    const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)));
    const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4)));
    // The low word of each: pixels 0 1 4 5 | 2 3 6 7, then in order.
    __m256i v = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    v = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0));
    // Within each half, bytes by plane: four pixels of plane 0, of plane 1...
    v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                                5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
    storeLow(out, lo);
    storeHigh(out + stride, lo);
    storeLow(out + 2 * stride, hi);
    if constexpr (Planes == 4) storeHigh(out + 3 * stride, hi);
  } else {
    // Two pixels a register; interleave each pair's bytes, then widen.
    const __m128i pairs = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    // Both loops unrolled: left as loops, the registers went through the
    // stack and each plane's store took a branch.
    __m128i q[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
      q[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * i)), pairs);
    const __m128i lo01 = _mm_unpacklo_epi16(q[0], q[1]), hi01 = _mm_unpackhi_epi16(q[0], q[1]);
    const __m128i lo23 = _mm_unpacklo_epi16(q[2], q[3]), hi23 = _mm_unpackhi_epi16(q[2], q[3]);
    const __m128i plane[4] = {_mm_unpacklo_epi32(lo01, lo23), _mm_unpackhi_epi32(lo01, lo23),
                              _mm_unpacklo_epi32(hi01, hi23), _mm_unpackhi_epi32(hi01, hi23)};
#pragma GCC unroll 8
    for (int p = 0; p < Planes; ++p) {
      if (p % 2 == 0)
        storeLow(out + p * stride, plane[p / 2]);
      else
        storeHigh(out + p * stride, plane[p / 2]);
    }
  }
}

}  // namespace lut_avx2

// Writes the results of pixels 0 .. count-1 to their planes; returns how
// many it wrote (a multiple of eight), leaving the rest to the caller.
template <int Planes>
QV_LUT_AVX2 int writePlanesAvx2(const uint64_t* words, int count, BYTE* out, size_t stride) {
  int k = 0;
  for (; k + lut_avx2::kLanes <= count; k += lut_avx2::kLanes) lut_avx2::writeEight<Planes>(words + k, out + k, stride);
  return k;
}

// Same contract as the portable interpolation: results[m] for tags[m], plane
// p in byte p, unused bytes 0. `nodeFloats` is the padded grid, 4 floats a
// node up to four planes and 8 above, aligned to 32 bytes.
template <int Planes>
QV_LUT_AVX2 void interpolateAvx2(const float* nodeFloats, const DWORD* tags, DWORD count, uint64_t* results) {
  using namespace lut_avx2;
  constexpr int F = Planes <= 4 ? 4 : 8;
  alignas(32) float weight[8][kLanes];
  alignas(32) DWORD base[kLanes];
  for (DWORD m = 0; m < count; m += kLanes) {
    const int lanes = count - m < DWORD(kLanes) ? int(count - m) : kLanes;
    if (lanes == kLanes) {
      weights(tags + m, weight, base);
    } else {
      DWORD tail[kLanes] = {};
      std::memcpy(tail, tags + m, sizeof(DWORD) * unsigned(lanes));
      weights(tail, weight, base);
    }
    for (int j = 0; j < lanes; ++j) {
      const float* node = nodeFloats + size_t{base[j]} * F;
      if constexpr (F == 4)
        results[m + DWORD(j)] = sumOfFour(node, weight, j);
      else
        results[m + DWORD(j)] = sumOfEight(node, weight, j);
    }
  }
}

}  // namespace qv::imaging

#undef QV_LUT_AVX2
