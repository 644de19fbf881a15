// The fast forms of the seven-ink diffusion step. Several planes walk as the
// 16-bit lanes of one vector (Seven_Ink_Walk); a single plane walks as one
// scalar chain (Seven_Ink_Chain), since a vector would only lengthen its one
// serial dependency. Both are the 16-bit two's-complement form of the step
// in seven_ink_kernels.h, so they agree with it bit for bit.
//
// A recipe's 256 entries are packed into 8 bytes each (threshold, amount,
// split coefficients, noise factor): the per-pixel gather of the lanes'
// entries is the walk's largest cost, and a narrow entry halves its shuffles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

// The step and its helpers must fold into the block's loop: as calls, the
// walk's state would go through memory.
#define QV_SEVEN_STEP [[gnu::always_inline]]

namespace qv::imaging::seven {

constexpr int kWalkBlock = 8;  // sub-dots per output byte
constexpr uint32_t kWalkNoiseMask = kNoiseColumns - 1;
// A threshold no 16-bit sum exceeds: an amount of 0 never prints.
constexpr int16_t kNeverFires = 32767;

// One ink amount of a recipe. total and down hold the coefficients (0..3)
// of q2, q3 and q4 in bits 0-1, 2-3 and 4-5; total also holds the factor
// of its noise row (1, 2 or 4) from bit 8.
struct alignas(8) Packed_Record {
  int16_t base, amount, total, down;
};
constexpr int kCoefficientBits = 2;
constexpr int kNoiseFactorShift = 8;

struct Packed_Table {
  bool usable = false;
  std::array<Packed_Record, kInkLevels> records{};
};

// The scalar chain's form of the same entry: the split as masks, so that
// no multiply lies on the chain.
struct Chain_Record {
  int16_t base;
  int16_t noise_shift;
  Error_Masks masks;
};
struct Chain_Table {
  bool usable = false;
  std::array<Chain_Record, kInkLevels> records{};
};

// Row 0 of the noise table with each entry in all eight lanes.
const __m128i* Noise_Broadcast();

// One plane's place in a walk.
struct Walk_Plane {
  const uint8_t* in;
  uint8_t* row;
  int16_t* error_line;
  int16_t* carry;
  int16_t multiplier;  // 1 << shift
  const Packed_Record* records;
};

// 8 x 8 int16 transpose (its own inverse).
QV_SEVEN_STEP inline void Transpose_8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4), r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5), r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6), r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7), r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Four rows of eight to eight columns of four (lanes 0..3), and back.
QV_SEVEN_STEP inline void Four_Rows_To_Columns(__m128i r[8]) {
  const __m128i a = _mm_unpacklo_epi16(r[0], r[1]), b = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i c = _mm_unpacklo_epi16(r[2], r[3]), d = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i q[4] = {_mm_unpacklo_epi32(a, c), _mm_unpackhi_epi32(a, c), _mm_unpacklo_epi32(b, d),
                        _mm_unpackhi_epi32(b, d)};
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = q[i];
    r[2 * i + 1] = _mm_unpackhi_epi64(q[i], q[i]);
  }
}
QV_SEVEN_STEP inline void Four_Columns_To_Rows(__m128i c[8]) {
  const __m128i q0 = _mm_unpacklo_epi64(c[0], c[1]), q1 = _mm_unpacklo_epi64(c[2], c[3]);
  const __m128i q2 = _mm_unpacklo_epi64(c[4], c[5]), q3 = _mm_unpacklo_epi64(c[6], c[7]);
  const __m128i a = _mm_unpacklo_epi16(q0, q1), b = _mm_unpackhi_epi16(q0, q1);
  const __m128i c2 = _mm_unpacklo_epi16(q2, q3), d = _mm_unpackhi_epi16(q2, q3);
  const __m128i e = _mm_unpacklo_epi16(a, b), f = _mm_unpackhi_epi16(a, b);
  const __m128i g = _mm_unpacklo_epi16(c2, d), h = _mm_unpackhi_epi16(c2, d);
  c[0] = _mm_unpacklo_epi64(e, g), c[1] = _mm_unpackhi_epi64(e, g);
  c[2] = _mm_unpacklo_epi64(f, h), c[3] = _mm_unpackhi_epi64(f, h);
}

// N planes (lanes 0..N-1, N of 2 to 8) with S sub-dots per pixel. The
// carries and the noise position live in the walk for a line.
template <int N, int S>
class Seven_Ink_Walk {
  static_assert(N >= 2 && N <= 8);
  static_assert(S == 1 || S == 2);
  static constexpr int kPixelsPerBlock = kWalkBlock / S;

 public:
  Seven_Ink_Walk(const Walk_Plane (&planes)[N], uint32_t position) : noise_(Noise_Broadcast()), position_(position) {
    alignas(16) int16_t carry[8] = {};
    alignas(16) int16_t multiplier[8] = {};
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      planes_[p] = planes[p];
      carry[p] = *planes[p].carry;
      multiplier[p] = planes[p].multiplier;
    }
    carry_ = _mm_load_si128(reinterpret_cast<const __m128i*>(carry));
    multiplier_ = _mm_load_si128(reinterpret_cast<const __m128i*>(multiplier));
  }

  // One pass over pixels [x0, x0 + n), ending with the guard folds.
  template <Direction D>
  void Pass(int32_t x0, int32_t n) {
    if (n > 0) {
      const int32_t end = x0 + n;
      if constexpr (D == Direction::Left_To_Right) {
        pending_ = Gather(Sub_Dot(x0));
        int32_t x = x0;
        for (; x < end && x % kPixelsPerBlock != 0; ++x) Single<D>(x);
        for (; x + kPixelsPerBlock <= end; x += kPixelsPerBlock) Block<D>(x);
        for (; x < end; ++x) Single<D>(x);
        Scatter(Sub_Dot(end), pending_);
      } else {
        pending_ = Gather(Sub_Dot(end) + 1);
        int32_t x = end;
        for (; x > x0 && x % kPixelsPerBlock != 0; --x) Single<D>(x - 1);
        for (; x - kPixelsPerBlock >= x0; x -= kPixelsPerBlock) Block<D>(x - kPixelsPerBlock);
        for (; x > x0; --x) Single<D>(x - 1);
        Scatter(Sub_Dot(x0) + 1, pending_);
      }
    }
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) Fold_Spill<D>(planes_[p].error_line, S, x0, n);
  }

  // Carries back to the module; returns the noise position.
  uint32_t Finish() const {
    alignas(16) int16_t carry[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(carry), carry_);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) *planes_[p].carry = carry[p];
    return position_;
  }

 private:
  struct Pixel {
    __m128i base, factor, add, total2, total3, total4, down2, down3, down4;
  };

  static size_t Sub_Dot(int32_t x) { return static_cast<size_t>(S) * static_cast<size_t>(x); }

  // The lanes' entries, eight bytes each, to one vector per field.
  QV_SEVEN_STEP Pixel Load(int32_t x) const {
    __m128i r[8];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p)
      r[p] = p < N ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&planes_[p].records[planes_[p].in[x]]))
                   : _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi16(r[0], r[1]), b = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i low = _mm_unpacklo_epi32(a, b), high = _mm_unpackhi_epi32(a, b);
    __m128i base, amount, total, down;
    if constexpr (N > 4) {
      const __m128i c = _mm_unpacklo_epi16(r[4], r[5]), d = _mm_unpacklo_epi16(r[6], r[7]);
      const __m128i low2 = _mm_unpacklo_epi32(c, d), high2 = _mm_unpackhi_epi32(c, d);
      base = _mm_unpacklo_epi64(low, low2), amount = _mm_unpackhi_epi64(low, low2);
      total = _mm_unpacklo_epi64(high, high2), down = _mm_unpackhi_epi64(high, high2);
    } else {
      base = low, amount = _mm_unpackhi_epi64(low, low);
      total = high, down = _mm_unpackhi_epi64(high, high);
    }
    const __m128i two = _mm_set1_epi16((1 << kCoefficientBits) - 1);
    return {base,
            _mm_srli_epi16(total, kNoiseFactorShift),
            _mm_mullo_epi16(amount, multiplier_),
            _mm_and_si128(total, two),
            _mm_and_si128(_mm_srli_epi16(total, kCoefficientBits), two),
            _mm_and_si128(_mm_srli_epi16(total, 2 * kCoefficientBits), two),
            _mm_and_si128(down, two),
            _mm_and_si128(_mm_srli_epi16(down, kCoefficientBits), two),
            _mm_and_si128(_mm_srli_epi16(down, 2 * kCoefficientBits), two)};
  }

  // The step in every lane. Returns the final value of the entry behind
  // (its down share, held from the step before, plus this step's behind).
  QV_SEVEN_STEP __m128i Step(const Pixel& px, __m128i here, __m128i& fire) {
    const __m128i a0 = _mm_add_epi16(carry_, _mm_add_epi16(px.add, here));  // one add on the carry's chain
    const __m128i noise = _mm_load_si128(noise_ + position_);
    position_ = (position_ + 1) & kWalkNoiseMask;
    const __m128i threshold = _mm_adds_epi16(px.base, _mm_mullo_epi16(noise, px.factor));
    fire = _mm_cmpgt_epi16(a0, threshold);
    const __m128i a = _mm_sub_epi16(a0, _mm_and_si128(fire, _mm_set1_epi16(kDotUnit)));
    const __m128i q2 = _mm_srai_epi16(a, 2), q3 = _mm_srai_epi16(a, 3), q4 = _mm_srai_epi16(a, 4);
    const __m128i total = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(q2, px.total2), _mm_mullo_epi16(q3, px.total3)),
                                        _mm_mullo_epi16(q4, px.total4));
    const __m128i down = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(q2, px.down2), _mm_mullo_epi16(q3, px.down3)),
                                       _mm_mullo_epi16(q4, px.down4));
    carry_ = _mm_sub_epi16(a, total);
    const __m128i out = _mm_add_epi16(pending_, _mm_sub_epi16(total, down));
    pending_ = down;
    return out;
  }

  // Pixel x alone: entries and dots moved one at a time.
  template <Direction D>
  void Single(int32_t x) {
    const Pixel px = Load(x);
    for (int i = 0; i < S; ++i) {
      const size_t j = Sub_Dot(x) + static_cast<size_t>(D == Direction::Left_To_Right ? i : S - 1 - i);
      __m128i fire;
      const __m128i out = Step(px, Gather(j + 1), fire);
      Scatter(D == Direction::Left_To_Right ? j : j + 2, out);
      const int bits = _mm_movemask_epi8(fire);
#pragma GCC unroll 8
      for (int p = 0; p < N; ++p) Set_Dot_If(planes_[p].row, j, ((bits >> (2 * p)) & 1) != 0);
    }
  }

  // Pixels [x, x + 8 / S): one output byte of sub-dots, in direction D.
  template <Direction D>
  QV_SEVEN_STEP void Block(int32_t x) {
    const size_t j = Sub_Dot(x);
    __m128i here[kWalkBlock];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p)
      here[p] = p < N ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes_[p].error_line + j + 1))
                      : _mm_setzero_si128();
    if constexpr (N > 4) Transpose_8(here);
    else Four_Rows_To_Columns(here);
    __m128i out[kWalkBlock];
    __m128i dots = _mm_setzero_si128();
    Pixel px;
#pragma GCC unroll 8
    for (int k = 0; k < kWalkBlock; ++k) {
      const int m = D == Direction::Left_To_Right ? k : kWalkBlock - 1 - k;  // sub-dot j + m
      if (k % S == 0) px = Load(x + m / S);
      __m128i fire;
      out[m] = Step(px, here[m], fire);
      dots = _mm_or_si128(dots, _mm_and_si128(fire, _mm_set1_epi16(static_cast<int16_t>(0x80 >> m))));
    }
    // Left to right, step m settles entry j + m; right to left, entry j + m + 2.
    const size_t first = D == Direction::Left_To_Right ? j : j + 2;
    if constexpr (N > 4) Transpose_8(out);
    else Four_Columns_To_Rows(out);
    const auto bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(dots, dots)));
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes_[p].error_line + first), out[p]);
      planes_[p].row[j / kWalkBlock] |= static_cast<uint8_t>(bytes >> (8 * p));  // a second pass adds to the first
    }
  }

  QV_SEVEN_STEP __m128i Gather(size_t index) const {
    alignas(16) int16_t v[8] = {};
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) v[p] = planes_[p].error_line[index];
    return _mm_setr_epi16(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  }
  QV_SEVEN_STEP void Scatter(size_t index, __m128i value) {
    alignas(16) int16_t v[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), value);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) planes_[p].error_line[index] = v[p];
  }

  Walk_Plane planes_[N];
  const __m128i* noise_;
  __m128i multiplier_;
  __m128i carry_;
  __m128i pending_ = _mm_setzero_si128();
  uint32_t position_;
};

// One plane as a scalar chain. The carry is kept unwrapped between steps:
// only the sum it enters is taken to 16 bits, which is the same value.
struct Chain_Plane {
  const uint8_t* in;
  uint8_t* row;
  int16_t* error_line;
  int16_t* carry;
  int shift;
  const Chain_Record* records;
};

template <int S>
class Seven_Ink_Chain {
  static_assert(S == 1 || S == 2);

 public:
  Seven_Ink_Chain(const Chain_Plane& plane, uint32_t position)
      : plane_(plane), carry_(*plane.carry), position_(position) {}

  template <Direction D>
  void Pass(int32_t x0, int32_t n) {
    if (n > 0) {
      constexpr bool kForward = D == Direction::Left_To_Right;
      // Locals, not members: a dot byte stored through uint8_t* could
      // alias the members and would force them to be read again per dot.
      const uint8_t* const in = plane_.in;
      uint8_t* const row = plane_.row;
      int16_t* const line = plane_.error_line;
      const Chain_Record* const records = plane_.records;
      const int shift = plane_.shift;
      const int32_t* const noise = Noise_Table[0];
      const size_t first = static_cast<size_t>(S) * static_cast<size_t>(x0);
      const size_t end = static_cast<size_t>(S) * static_cast<size_t>(x0 + n);
      // The entry behind the first dot, and the dots of the byte in hand.
      int pending = line[kForward ? first : end + 1];
      unsigned bits = 0;
      int carry = carry_;
      uint32_t p = position_;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = kForward ? x0 + i : x0 + n - 1 - i;
        const unsigned v = in[x];
        const Chain_Record& r = records[v];
        const int add = static_cast<int>(v) << shift;
        const Error_Masks& w = r.masks;
#pragma GCC unroll 2
        for (int k = 0; k < S; ++k) {
          const size_t d = static_cast<size_t>(S) * static_cast<size_t>(x) + static_cast<size_t>(kForward ? k : S - 1 - k);
          const int t = r.base + (noise[p] << r.noise_shift);
          p = (p + 1) & kWalkNoiseMask;
          const int fed = add + line[d + 1];  // off the carry's chain
          const int sum = static_cast<int16_t>(carry + fed);
          // A firing sum exceeds a threshold of at least 1, so taking the
          // dot's worth cannot leave 16 bits. A select, not a branch: dots
          // are a coin toss to a predictor.
          const bool fire = sum > t;
          const int taken = sum - kDotUnit;
          const int e = fire ? taken : sum;
          const int q2 = e >> 2, q3 = e >> 3, q4 = e >> 4;
          // Summed as trees: the carry waits on their depth.
          const int down = ((q2 & w.down_q2) + (q3 & w.down_q3)) + ((q4 & w.down_q4) + (q4 & w.down_q4_again));
          const int behind =
              ((q2 & w.behind_q2) + (q3 & w.behind_q3)) + ((q4 & w.behind_q4) + (q4 & w.behind_q4_again));
          carry = e - (down + behind);
          line[kForward ? d : d + 2] = static_cast<int16_t>(pending + behind);
          pending = down;
          bits |= static_cast<unsigned>(fire) << (7 - (d & 7));
          if ((d & 7) == (kForward ? 7u : 0u)) {
            row[d >> 3] |= static_cast<uint8_t>(bits);  // a second pass adds to the first
            bits = 0;
          }
        }
      }
      const size_t last = kForward ? end - 1 : first;
      if (bits) row[last >> 3] |= static_cast<uint8_t>(bits);
      line[kForward ? end : first + 1] = static_cast<int16_t>(pending);
      carry_ = static_cast<int16_t>(carry);
      position_ = p;
    }
    Fold_Spill<D>(plane_.error_line, S, x0, n);
  }

  uint32_t Finish() const {
    *plane_.carry = carry_;
    return position_;
  }

 private:
  Chain_Plane plane_;
  int16_t carry_;
  uint32_t position_;
};

}  // namespace qv::imaging::seven

#undef QV_SEVEN_STEP
