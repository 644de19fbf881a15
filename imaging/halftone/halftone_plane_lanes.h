// The one-size planes of a multi-plane kernel diffused together, one plane
// per 16-bit vector lane (SSE2). A plane's carry chain cannot be split along
// the line, but the chains of different planes are independent (apart from
// the joint cyan/magenta and light-ink rules, done across lanes): one vector
// step advances all of them for the price of one. Error-line entries move
// in blocks of eight sub-dots, transposed between the planes' lines and the
// lanes, and the dots of a block leave as whole bytes; sub-dots outside
// whole output bytes take the same step with entries moved one at a time.
//
// Every operation is the 16-bit two's-complement form of the scalar steps in
// halftone_colour_steps.h, so the results are the same bit for bit;
// Lane_Tables refuses tables whose thresholds 16 bits cannot hold, and the
// references serve those. QV_REFERENCE_KERNELS=1 runs the references instead
// (models/kernel_path.h), so the tests hold the two forms to each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "halftone/halftone_colour_steps.h"
#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

// The step and its helpers must fold into the block's loop: as calls, the
// pixel's fields and the walk's state would go through memory.
#define QV_LANE [[gnu::always_inline]]

namespace qv::imaging::lanes {

constexpr int kBlock = 8;  // sub-dots per output byte

// What one ink amount means to a lane, laid out so that the records of the
// lanes transpose into one vector per field: the threshold, the factor of
// its noise (the noise of class r is row 0 times 2^r), and the coefficients
// of the split's q2, q3 and q4 shares, down + behind and down alone.
struct alignas(16) Lane_Record {
  int16_t base, noise_factor, total_q2, total_q3, total_q4, down_q2, down_q3, down_q4;
};
static_assert(sizeof(Lane_Record) == 16);

struct Lane_Table {
  bool usable = false;
  std::array<Lane_Record, kInkLevels> records{};
};

// Noise is at most 4 x 256, so threshold plus noise stays within 16 bits.
constexpr int32_t kMaxLaneNoise = 256;
constexpr int32_t kMaxLaneBase = 32767 - 4 * kMaxLaneNoise;

// The recipe's tables as lane records; `usable` is false when they do not
// fit the 16-bit form (the caller then keeps the scalar kernel).

template <class R>
Lane_Table Build_Lane_Table() {
  Lane_Table t;
  for (int r = 1; r < kNoiseRows; ++r)
    for (int i = 0; i < kNoiseColumns; ++i)
      if (Noise_Table[r][i] != Noise_Table[0][i] * (1 << r)) return t;
  for (int i = 0; i < kNoiseColumns; ++i)
    if (Noise_Table[0][i] < 0 || Noise_Table[0][i] > kMaxLaneNoise) return t;
  for (unsigned v = 0; v < kInkLevels; ++v) {
    const int32_t base = R::Base(v);
    if (base < 0 || base > kMaxLaneBase) return t;
    int row = 0;
    while (row < kNoiseRows && R::Noise_Row(v) != Noise_Table[row]) ++row;
    if (row == kNoiseRows) return t;
    const Error_Masks& w = R::Weights_For(v);
    const int d2 = -w.down_q2, d3 = -w.down_q3, d4 = -(w.down_q4 + w.down_q4_again);
    const int b2 = -w.behind_q2, b3 = -w.behind_q3, b4 = -(w.behind_q4 + w.behind_q4_again);
    for (int16_t mask : {w.down_q2, w.down_q3, w.down_q4, w.down_q4_again, w.behind_q2, w.behind_q3,
                         w.behind_q4, w.behind_q4_again})
      if (mask != 0 && mask != -1) return t;
    t.records[v] = {static_cast<int16_t>(base),
                    static_cast<int16_t>(1 << row),
                    static_cast<int16_t>(d2 + b2),
                    static_cast<int16_t>(d3 + b3),
                    static_cast<int16_t>(d4 + b4),
                    static_cast<int16_t>(d2),
                    static_cast<int16_t>(d3),
                    static_cast<int16_t>(d4)};
  }
  t.usable = true;
  return t;
}

template <class R>
const Lane_Table& Lane_Tables() {
  static const Lane_Table table = Build_Lane_Table<R>();
  return table;
}

// The quality tables of a plane with two dot sizes, as a recipe: indexed by
// the whole amount, split by the weights of twice its remainder.
struct Two_Bit_Recipe {
  static constexpr Zero_Input kDecay = Zero_Input::Decay_31_32;
  static constexpr bool kSpeed = false;
  static int32_t Base(unsigned v) { return Threshold_Table_13[v]; }
  static const int32_t* Noise_Row(unsigned v) { return Noise_Table[Noise_Class_Table_14[v]]; }
  static const Error_Masks& Weights_For(unsigned v) { return Weight_Table_W23_Masks[2 * (v & colour::kRemainderMask)]; }
  static int Add(unsigned v, int shift) { return static_cast<int>(v & colour::kRemainderMask) << shift; }
};

template <class R>
bool Lanes_Serve() {
  return Lane_Tables<R>().usable;
}

// What an amount is multiplied by on the way into the carry.
template <class R>
int Input_Multiplier(int shift) {
  return R::Add(1, shift);
}

// 4 x 8 int16 transposes: rows r0..r3 to [col 0 | col 1], [2 | 3], [4 | 5],
// [6 | 7] (each column holding the four rows in lanes 0..3), and back.
struct Quad {
  __m128i q[4];
};
QV_LANE inline Quad Rows_To_Columns(__m128i r0, __m128i r1, __m128i r2, __m128i r3) {
  const __m128i a = _mm_unpacklo_epi16(r0, r1), b = _mm_unpackhi_epi16(r0, r1);
  const __m128i c = _mm_unpacklo_epi16(r2, r3), d = _mm_unpackhi_epi16(r2, r3);
  return {{_mm_unpacklo_epi32(a, c), _mm_unpackhi_epi32(a, c), _mm_unpacklo_epi32(b, d), _mm_unpackhi_epi32(b, d)}};
}
QV_LANE inline __m128i High_Half(__m128i v) { return _mm_unpackhi_epi64(v, v); }

// The inverse: eight columns (lanes 0..3 each) to four rows of eight.
QV_LANE inline Quad Columns_To_Rows(const __m128i c[kBlock]) {
  const __m128i q0 = _mm_unpacklo_epi64(c[0], c[1]), q1 = _mm_unpacklo_epi64(c[2], c[3]);
  const __m128i q2 = _mm_unpacklo_epi64(c[4], c[5]), q3 = _mm_unpacklo_epi64(c[6], c[7]);
  const __m128i a = _mm_unpacklo_epi16(q0, q1), b = _mm_unpackhi_epi16(q0, q1);
  const __m128i c2 = _mm_unpacklo_epi16(q2, q3), d = _mm_unpackhi_epi16(q2, q3);
  const __m128i e = _mm_unpacklo_epi16(a, b), f = _mm_unpackhi_epi16(a, b);
  const __m128i g = _mm_unpacklo_epi16(c2, d), h = _mm_unpackhi_epi16(c2, d);
  return {{_mm_unpacklo_epi64(e, g), _mm_unpackhi_epi64(e, g), _mm_unpacklo_epi64(f, h), _mm_unpackhi_epi64(f, h)}};
}

// 8 x 8 int16 transpose (its own inverse).
QV_LANE inline void Transpose_8(__m128i r[8]) {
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

// Rows (one per lane, eight entries each) to columns (one per entry, lanes
// holding the rows), and back. Up to four rows take the cheaper 4 x 8 form.
template <int N>
QV_LANE inline void Rows_To_Columns(__m128i r[8]) {
  if constexpr (N > 4) {
    Transpose_8(r);
  } else {
    const Quad q = Rows_To_Columns(r[0], r[1], r[2], r[3]);
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
      r[2 * i] = q.q[i];
      r[2 * i + 1] = High_Half(q.q[i]);
    }
  }
}
template <int N>
QV_LANE inline void Columns_To_Rows(__m128i c[8]) {
  if constexpr (N > 4) {
    Transpose_8(c);
  } else {
    const Quad q = Columns_To_Rows(c);
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) c[i] = q.q[i];
  }
}

// One plane's place in a lane walk.
struct Lane_Plane {
  const uint8_t* in;
  uint8_t* row;
  int16_t* error_line;
  int16_t* carry;
  int multiplier;  // the amount is fed as v x multiplier (1 << shift, or 3)
  const Lane_Record* records;
  uint8_t* large_row;  // two dot sizes: the large dots' row
};

template <class R>
Lane_Plane Lane_Plane_Of(Halftone_Module& m, Plane_Slot slot, const uint8_t* in, uint8_t* row, int shift) {
  return {in,     row, m.Error_Line(slot), &m.Carry(slot), Input_Multiplier<R>(shift), Lane_Tables<R>().records.data(),
          nullptr};
}

// A plane with two dot sizes, its small dots in `row`.
inline Lane_Plane Two_Bit_Lane_Plane_Of(Halftone_Module& m, Plane_Slot slot, const uint8_t* in, uint8_t* row,
                                        uint8_t* large_row, int shift) {
  Lane_Plane p = Lane_Plane_Of<Two_Bit_Recipe>(m, slot, in, row, shift);
  p.large_row = large_row;
  return p;
}

// What ties lanes together.
enum class Lane_Rule {
  Independent,
  Light_Inks,          // lanes 4 and 5 are the light inks of lanes 0 and 1
  Joint_Cyan_Magenta,  // lanes 0 and 1 are cyan and magenta of the three-plane quality rule
};

// N planes (lanes 0..N-1) with S sub-dots per pixel and zero-amount rule Z;
// the first Two_Bit lanes have two dot sizes (the remainder feeds the carry,
// an amount of 128 or more makes the small dot certain and diffusion decides
// whether it grows; a dot takes 4064), the others one. Light inks are not decided where their dark ink fired
// at that sub-dot. Joint cyan and magenta share one decision on their summed
// carries (in 32 bits) where both amounts are highlights, and decay after
// their split. The carries and the noise position live in the walk for a line.
template <int N, int S, Zero_Input Z, Lane_Rule Rule = Lane_Rule::Independent, int Two_Bit = 0>
class Lane_Walk {
  static_assert(N >= 1 && N <= 8);
  static_assert(S == 1 || S == 2 || S == 4 || S == 8);
  static_assert(Rule != Lane_Rule::Light_Inks || N >= 6);
  static_assert(Rule != Lane_Rule::Joint_Cyan_Magenta || N >= 2);
  static_assert(Two_Bit >= 0 && Two_Bit <= N && (Two_Bit == 0 || Rule == Lane_Rule::Independent));
  static constexpr int kPixelsPerBlock = kBlock / S;

 public:
  Lane_Walk(const Lane_Plane (&planes)[N], uint32_t position) : position_(position) {
    alignas(16) int16_t carry[8] = {};
    alignas(16) int16_t multiplier[8] = {};
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      planes_[p] = planes[p];
      carry[p] = *planes[p].carry;
      multiplier[p] = static_cast<int16_t>(planes[p].multiplier);
    }
    carry_ = _mm_load_si128(reinterpret_cast<const __m128i*>(carry));
    multiplier_ = _mm_load_si128(reinterpret_cast<const __m128i*>(multiplier));
  }

  // One pass over pixels [x0, x0 + n), ending with the spill folds.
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
    __m128i base, noise_factor, total_q2, total_q3, total_q4, down_q2, down_q3, down_q4, add, zero;
    __m128i big;  // two dot sizes, amount 128 or more
    // Joint highlights: where each lane may fire (cyan in lane 0, magenta in
    // lane 1), and whether cyan has ink (in lane 1, where magenta yields to it).
    __m128i joint, cyan_may, magenta_may, cyan_inked;
  };

  static size_t Sub_Dot(int32_t x) { return static_cast<size_t>(S) * static_cast<size_t>(x); }

  QV_LANE Pixel Load(int32_t x) const {
    int16_t v[8] = {};
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) v[p] = planes_[p].in[x];
    // Joint highlights read the tables of the summed amount.
    int16_t index[8] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    bool joint = false;
    if constexpr (Rule == Lane_Rule::Joint_Cyan_Magenta) {
      joint = v[0] <= static_cast<int16_t>(colour::kJointHighlightMax) &&
              v[1] <= static_cast<int16_t>(colour::kJointHighlightMax);
      const int16_t sum = static_cast<int16_t>(v[0] + v[1]);
      index[0] = joint ? sum : v[0];
      index[1] = joint ? sum : v[1];
    }
    __m128i r[8];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p)
      r[p] = p < N ? _mm_load_si128(reinterpret_cast<const __m128i*>(&planes_[p].records[index[p]]))
                   : _mm_setzero_si128();
    Rows_To_Columns<N>(r);
    const __m128i amounts = From_Lanes(v);
    const __m128i zero = _mm_cmpeq_epi16(amounts, _mm_setzero_si128());
    const __m128i fed = Two_Bit > 0 ? _mm_and_si128(amounts, Remainder_Mask()) : amounts;
    Pixel px{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], _mm_mullo_epi16(fed, multiplier_), zero,
             {}, {}, {}, {}, {}};
    if constexpr (Two_Bit > 0)
      px.big = _mm_and_si128(Two_Bit_Lanes(), _mm_cmpgt_epi16(amounts, _mm_set1_epi16(colour::kRemainderMask)));
    if constexpr (Rule == Lane_Rule::Joint_Cyan_Magenta) {
      const __m128i inked = _mm_andnot_si128(zero, _mm_set1_epi16(-1));
      px.joint = _mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(-static_cast<int>(joint))), kCyanMagentaLanes());
      px.cyan_may = _mm_and_si128(_mm_and_si128(px.joint, inked), kLane0());
      px.magenta_may = _mm_and_si128(_mm_and_si128(px.joint, inked), kLane1());
      px.cyan_inked = _mm_and_si128(_mm_slli_epi32(inked, 16), kLane1());
    }
    return px;
  }

  // The scalar step in every lane: accumulate, decide, take the dot, decay a
  // zero amount, split. Returns the final value of the entry behind (its
  // down share, held from the step before, plus this step's behind share).
  QV_LANE __m128i Step(const Pixel& px, __m128i here, __m128i& fire) {
    const __m128i a0 = _mm_add_epi16(carry_, _mm_add_epi16(px.add, here));  // one add on the carry's chain
    const __m128i noise = _mm_set1_epi16(static_cast<int16_t>(Noise_Table[0][position_]));
    position_ = (position_ + 1) & colour::kNoiseMask;
    const __m128i threshold = _mm_adds_epi16(px.base, _mm_mullo_epi16(noise, px.noise_factor));
    const __m128i inked = _mm_andnot_si128(px.zero, _mm_set1_epi16(-1));
    fire = _mm_and_si128(inked, _mm_cmpgt_epi16(a0, threshold));
    __m128i zero_before_split = px.zero;
    if constexpr (Rule == Lane_Rule::Light_Inks) {
      // Dark lanes 0 and 1 over light lanes 4 and 5.
      const __m128i light_lanes = _mm_setr_epi16(0, 0, 0, 0, -1, -1, 0, 0);
      fire = _mm_andnot_si128(_mm_and_si128(_mm_slli_si128(fire, 8), light_lanes), fire);
    } else if constexpr (Rule == Lane_Rule::Joint_Cyan_Magenta) {
      // Lane 0 of the 32-bit compare spans 16-bit lanes 0 and 1.
      const __m128i sum = _mm_madd_epi16(a0, kCyanMagentaOnes());
      const __m128i threshold_32 = _mm_srai_epi32(_mm_slli_epi32(threshold, 16), 16);
      const __m128i any = _mm_cmpgt_epi32(sum, threshold_32);
      // Cyan takes the dot where its carry is the larger and it has ink;
      // magenta sees the same comparison in lane 1.
      const __m128i swapped = _mm_shufflelo_epi16(a0, _MM_SHUFFLE(3, 2, 0, 1));
      const __m128i cyan = _mm_and_si128(_mm_cmpgt_epi16(a0, swapped), px.cyan_may);
      const __m128i cyan_seen_by_magenta = _mm_and_si128(_mm_cmpgt_epi16(swapped, a0), px.cyan_inked);
      const __m128i magenta = _mm_andnot_si128(cyan_seen_by_magenta, px.magenta_may);
      fire = _mm_or_si128(_mm_and_si128(any, _mm_or_si128(cyan, magenta)), _mm_andnot_si128(px.joint, fire));
      zero_before_split = _mm_andnot_si128(kCyanMagentaLanes(), px.zero);
    }
    const __m128i take = _mm_and_si128(fire, Dot_Unit());
    const __m128i a = _mm_sub_epi16(a0, _mm_add_epi16(take, _mm_and_si128(Decay_Share(a0), zero_before_split)));
    const __m128i q2 = _mm_srai_epi16(a, 2), q3 = _mm_srai_epi16(a, 3), q4 = _mm_srai_epi16(a, 4);
    const __m128i total =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(q2, px.total_q2), _mm_mullo_epi16(q3, px.total_q3)),
                      _mm_mullo_epi16(q4, px.total_q4));
    const __m128i down =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(q2, px.down_q2), _mm_mullo_epi16(q3, px.down_q3)),
                      _mm_mullo_epi16(q4, px.down_q4));
    carry_ = _mm_sub_epi16(a, total);
    if constexpr (Rule == Lane_Rule::Joint_Cyan_Magenta)
      carry_ = _mm_sub_epi16(carry_, _mm_and_si128(Decay_Share(carry_), _mm_and_si128(kCyanMagentaLanes(), px.zero)));
    const __m128i out = _mm_add_epi16(pending_, _mm_sub_epi16(total, down));
    pending_ = down;
    return out;
  }

  // q with a - q = the zero-amount rule applied to a.
  QV_LANE static __m128i Decay_Share(__m128i a) {
    if constexpr (Z == Zero_Input::Decay_31_32) {
      // a x 31 / 32 toward zero: q = ceil(a / 32) = ((a - 1) >> 5) + 1 above 0, else a >> 5.
      const __m128i positive = _mm_cmpgt_epi16(a, _mm_setzero_si128());
      return _mm_sub_epi16(_mm_srai_epi16(_mm_add_epi16(a, positive), 5), positive);
    } else if constexpr (Z == Zero_Input::Decay_Half) {
      const __m128i half = _mm_srai_epi16(_mm_sub_epi16(a, _mm_srai_epi16(a, 15)), 1);  // toward zero
      return _mm_sub_epi16(a, half);
    } else {
      return _mm_setzero_si128();
    }
  }
  // Per-lane constants of the two dot sizes: a dot's worth, the part of the
  // amount fed to the carry, and which lanes they are.
  static constexpr int16_t Two_Bit_Or(int lane, int two_bit, int one_size) {
    return static_cast<int16_t>(lane < Two_Bit ? two_bit : one_size);
  }
  static __m128i By_Lane(int two_bit, int one_size) {
    return _mm_setr_epi16(Two_Bit_Or(0, two_bit, one_size), Two_Bit_Or(1, two_bit, one_size),
                          Two_Bit_Or(2, two_bit, one_size), Two_Bit_Or(3, two_bit, one_size),
                          Two_Bit_Or(4, two_bit, one_size), Two_Bit_Or(5, two_bit, one_size),
                          Two_Bit_Or(6, two_bit, one_size), Two_Bit_Or(7, two_bit, one_size));
  }
  static __m128i Dot_Unit() { return By_Lane(kTwoBitDotUnit, kDotUnit); }
  static __m128i Remainder_Mask() { return By_Lane(colour::kRemainderMask, 0xFF); }
  static __m128i Two_Bit_Lanes() { return By_Lane(-1, 0); }

  static __m128i kLane0() { return _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0); }
  static __m128i kLane1() { return _mm_setr_epi16(0, -1, 0, 0, 0, 0, 0, 0); }
  static __m128i kCyanMagentaLanes() { return _mm_setr_epi16(-1, -1, 0, 0, 0, 0, 0, 0); }
  static __m128i kCyanMagentaOnes() { return _mm_setr_epi16(1, 1, 0, 0, 0, 0, 0, 0); }

  // The small-dot bits of a step: where the carry passed, except that an
  // amount of 128 or more (which always passes the ink test) sets the small
  // dot exactly where it did not.
  QV_LANE static __m128i Small_Dots(const Pixel& px, __m128i fire) {
    if constexpr (Two_Bit > 0) return _mm_xor_si128(fire, px.big);
    else return fire;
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
      const int bits = _mm_movemask_epi8(Small_Dots(px, fire));
#pragma GCC unroll 8
      for (int p = 0; p < N; ++p) Set_Dot_If(planes_[p].row, j, ((bits >> (2 * p)) & 1) != 0);
      if constexpr (Two_Bit > 0) {
        const int large = _mm_movemask_epi8(_mm_and_si128(px.big, fire));
#pragma GCC unroll 8
        for (int p = 0; p < Two_Bit; ++p) Set_Dot_If(planes_[p].large_row, j, ((large >> (2 * p)) & 1) != 0);
      }
    }
  }

  // Pixels [x, x + 8 / S): one output byte of sub-dots, in direction D.
  template <Direction D>
  QV_LANE void Block(int32_t x) {
    const size_t j = Sub_Dot(x);
    __m128i here[kBlock];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p)
      here[p] = p < N ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes_[p].error_line + j + 1))
                      : _mm_setzero_si128();
    Rows_To_Columns<N>(here);
    __m128i out[kBlock];
    __m128i dots = _mm_setzero_si128();
    __m128i large_dots = _mm_setzero_si128();
    Pixel px;
#pragma GCC unroll 8
    for (int k = 0; k < kBlock; ++k) {
      const int m = D == Direction::Left_To_Right ? k : kBlock - 1 - k;  // sub-dot j + m
      if (k % S == 0) px = Load(x + m / S);
      __m128i fire;
      out[m] = Step(px, here[m], fire);
      const __m128i bit = _mm_set1_epi16(static_cast<int16_t>(0x80 >> m));
      dots = _mm_or_si128(dots, _mm_and_si128(Small_Dots(px, fire), bit));
      if constexpr (Two_Bit > 0) large_dots = _mm_or_si128(large_dots, _mm_and_si128(_mm_and_si128(px.big, fire), bit));
    }
    // Left to right, step m settles entry j + m; right to left, entry j + m + 2.
    const size_t first = D == Direction::Left_To_Right ? j : j + 2;
    Columns_To_Rows<N>(out);
    const uint64_t bytes = Lane_Bytes(dots);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes_[p].error_line + first), out[p]);
      planes_[p].row[j / kBlock] |= static_cast<uint8_t>(bytes >> (8 * p));  // a second pass adds to the first
    }
    if constexpr (Two_Bit > 0) {
      const uint64_t large = Lane_Bytes(large_dots);
#pragma GCC unroll 8
      for (int p = 0; p < Two_Bit; ++p) planes_[p].large_row[j / kBlock] |= static_cast<uint8_t>(large >> (8 * p));
    }
  }

  // The low byte of every lane (each 0..255), lane p in byte p, kept in
  // registers: a round trip through a stack buffer would put the block's
  // time at the mercy of where the stack lies against the error lines.
  QV_LANE static uint64_t Lane_Bytes(__m128i v) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
  }

  QV_LANE __m128i Gather(size_t index) const {
    int16_t v[8] = {};
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) v[p] = planes_[p].error_line[index];
    return From_Lanes(v);
  }
  // Lane by lane (a vector load of values just stored one by one would
  // wait for the stores to drain).
  QV_LANE static __m128i From_Lanes(const int16_t (&v)[8]) {
    return _mm_setr_epi16(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  }
  QV_LANE void Scatter(size_t index, __m128i value) {
    alignas(16) int16_t v[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), value);
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p) planes_[p].error_line[index] = v[p];
  }

  Lane_Plane planes_[N];
  __m128i multiplier_;
  __m128i carry_;
  __m128i pending_ = _mm_setzero_si128();
  uint32_t position_;
};

}  // namespace qv::imaging::lanes

#undef QV_LANE
