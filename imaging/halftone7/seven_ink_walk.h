// The fast forms of the seven-ink diffusion step. Several planes walk as the
// 16-bit lanes of one vector (Seven_Ink_Walk), lane s being slot s, so a
// sub-dot position's cells of every plane are one load and one store; a
// single plane walks as one scalar chain (Seven_Ink_Chain), since a vector
// would only lengthen its one serial dependency. Both are the 16-bit
// two's-complement form of the step in seven_ink_kernels.h, so they agree
// with it bit for bit.
//
// A recipe's 256 entries are packed into 8 bytes each: the per-pixel gather
// of the lanes' entries is the walk's largest cost after the step, and a
// narrow entry keeps its shuffles few.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"
#include "halftone7/seven_ink_halftone_module.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

// The walk must fold into its caller: as calls, its state would go through
// memory, and a caller built for a wider instruction set (seven_ink_lanes.cpp)
// compiles the inlined walk for that set.
#define QV_SEVEN_STEP [[gnu::always_inline]] inline

namespace qv::imaging::seven {

constexpr int kWalkBlock = 8;  // sub-dots per output byte
constexpr uint32_t kWalkNoiseMask = kNoiseColumns - 1;
// A threshold no 16-bit sum exceeds: an amount of 0 never prints.
constexpr int16_t kNeverFires = 32767;

// One ink amount of a recipe:
//   base          the threshold before noise (kNeverFires for amount 0)
//   amount        bits 0-7 the amount; from bit 8, x_down (below)
//   coefficients  2 bits each from bit 0: the total shares of q2, q3, q4,
//                 then the down shares of q2, q3, q4; from bit 12 the factor
//                 of the noise row (1, 2 or 4)
//   fired         what a dot takes from the carry beyond the shares' change
// A dot takes 4080 = 16 x 255 from the sum, which lowers q2, q3 and q4 by
// exactly 1020, 510 and 255. So a dot changes the total share by 255 x_total
// and the down share by 255 x_down, with x = 4 c2 + 2 c3 + c4, and the carry
// by fired = 4080 - 255 x_total. The step splits the sum before it knows the
// dot and corrects after, which keeps the multiplies off the carry's wait
// for the dot.
struct alignas(8) Packed_Record {
  int16_t base, amount, coefficients, fired;
};
constexpr int kCoefficientBits = 2;
constexpr int kDownCoefficientsShift = 3 * kCoefficientBits;
constexpr int kNoiseFactorShift = 12;
constexpr int kAmountBits = 8;
constexpr int16_t kDotQuantum = kDotUnit / 16;  // what one unit of x is worth

struct Packed_Table {
  bool usable = false;
  bool noise_rows = false;  // some amount takes a noise row other than 0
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
// The entry of a lane that walks no plane: never fires, shares nothing.
inline constexpr Packed_Record kInertRecord{kNeverFires, 0, 0, 0};

// One slot's place in a walk.
struct Walk_Lane {
  const uint8_t* in;
  uint8_t* row;
  int16_t multiplier;  // 1 << shift
  const Packed_Record* records;
};

// The slots of mask Used walk, S sub-dots per pixel. Noise_Rows: some lane
// scales the noise by its row. Slots outside Used keep their cells.
template <int S, unsigned Used, bool Noise_Rows>
class Seven_Ink_Walk {
  static_assert(S == 1 || S == 2);
  static constexpr int kPixelsPerBlock = kWalkBlock / S;
  // The pad lane holds no slot; other lanes outside Used must be kept.
  static constexpr bool kKeeps = ((Used | (1u << kSevenInkSlots)) & 0xFFu) != 0xFFu;
  static constexpr bool used(int s) { return ((Used >> s) & 1u) != 0; }

 public:
  QV_SEVEN_STEP Seven_Ink_Walk(Seven_Ink_Halftone_Module& m, const Walk_Lane (&lanes)[kErrorCellLanes])
      : module_(m), cells_(reinterpret_cast<__m128i*>(m.Cells())), noise_(Noise_Broadcast()),
        position_(m.Noise_Position()) {
    alignas(16) int16_t carry[kErrorCellLanes] = {};
    alignas(16) int16_t multiplier[kErrorCellLanes] = {};
    alignas(16) int16_t keep[kErrorCellLanes] = {};
#pragma GCC unroll 8
    for (int s = 0; s < kErrorCellLanes; ++s) {
      lanes_[s] = lanes[s];
      if (used(s)) carry[s] = m.Running_Error(s), multiplier[s] = lanes[s].multiplier;
      else if (s < kSevenInkSlots) keep[s] = -1;
    }
    carry_ = _mm_load_si128(reinterpret_cast<const __m128i*>(carry));
    multiplier_ = _mm_load_si128(reinterpret_cast<const __m128i*>(multiplier));
    keep_ = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
  }

  // One pass over pixels [x0, x0 + n); the caller folds the guard cells.
  template <Direction D>
  QV_SEVEN_STEP void Pass(int32_t x0, int32_t n) {
    if (n > 0) {
      // Everything the steps read lives in locals: a store of cells or dot
      // bytes could alias members and would send them through memory at
      // every step.
      State st;
      st.cells = cells_;
      st.noise = noise_;
#pragma GCC unroll 8
      for (int s = 0; s < kErrorCellLanes; ++s) st.lanes[s] = lanes_[s];
      st.multiplier = multiplier_;
      st.keep = keep_;
      st.carry = carry_;
      st.position = position_;
      const int32_t end = x0 + n;
      if constexpr (D == Direction::Left_To_Right) {
        st.pending = st.previous = st.cells[Sub_Dot(x0)];
        int32_t x = x0;
        for (; x < end && x % kPixelsPerBlock != 0; ++x) Single<D>(st, x);
        for (; x + kPixelsPerBlock <= end; x += kPixelsPerBlock) Block<D>(st, x);
        for (; x < end; ++x) Single<D>(st, x);
        st.cells[Sub_Dot(end)] = Kept(st, st.pending, st.previous);
      } else {
        st.pending = st.previous = st.cells[Sub_Dot(end) + 1];
        int32_t x = end;
        for (; x > x0 && x % kPixelsPerBlock != 0; --x) Single<D>(st, x - 1);
        for (; x - kPixelsPerBlock >= x0; x -= kPixelsPerBlock) Block<D>(st, x - kPixelsPerBlock);
        for (; x > x0; --x) Single<D>(st, x - 1);
        st.cells[Sub_Dot(x0) + 1] = Kept(st, st.pending, st.previous);
      }
      carry_ = st.carry;
      position_ = st.position;
    }
  }

  // Carries back to the module; returns the noise position.
  QV_SEVEN_STEP uint32_t Finish() {
    alignas(16) int16_t carry[kErrorCellLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(carry), carry_);
#pragma GCC unroll 8
    for (int s = 0; s < kSevenInkSlots; ++s)
      if (used(s)) module_.Running_Error(s) = carry[s];
    return position_;
  }

 private:
  struct Pixel {
    __m128i base, factor, add, total2, total3, total4, down2, down3, down4, fired, fired_down;
  };
  struct State {
    __m128i* cells;
    const __m128i* noise;
    Walk_Lane lanes[kErrorCellLanes];
    __m128i multiplier, keep;
    __m128i carry, pending, previous;  // previous: the cell the next store replaces, as it was
    uint32_t position;
  };

  static size_t Sub_Dot(int32_t x) { return static_cast<size_t>(S) * static_cast<size_t>(x); }

  // A store's value, with the kept lanes as they were.
  QV_SEVEN_STEP static __m128i Kept(const State& st, __m128i value, __m128i old) {
    if constexpr (kKeeps) return _mm_xor_si128(value, _mm_and_si128(_mm_xor_si128(value, old), st.keep));
    else return value;
  }

  // The lanes' entries, eight bytes each, to one vector per field.
  QV_SEVEN_STEP static Pixel Load(const State& st, int32_t x) {
    __m128i r[8];
#pragma GCC unroll 8
    for (int s = 0; s < 8; ++s)
      r[s] = used(s) ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&st.lanes[s].records[st.lanes[s].in[x]]))
                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kInertRecord));
    const __m128i a = _mm_unpacklo_epi16(r[0], r[1]), b = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i c = _mm_unpacklo_epi16(r[4], r[5]), d = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i low = _mm_unpacklo_epi32(a, b), high = _mm_unpackhi_epi32(a, b);
    const __m128i low2 = _mm_unpacklo_epi32(c, d), high2 = _mm_unpackhi_epi32(c, d);
    const __m128i base = _mm_unpacklo_epi64(low, low2), amount = _mm_unpackhi_epi64(low, low2);
    const __m128i coefficients = _mm_unpacklo_epi64(high, high2), fired = _mm_unpackhi_epi64(high, high2);
    const __m128i two = _mm_set1_epi16((1 << kCoefficientBits) - 1);
    auto coefficient = [&](int i) { return _mm_and_si128(_mm_srli_epi16(coefficients, kCoefficientBits * i), two); };
    const __m128i xDown = _mm_srli_epi16(amount, kAmountBits);
    return {base,
            Noise_Rows ? _mm_srli_epi16(coefficients, kNoiseFactorShift) : _mm_setzero_si128(),
            _mm_mullo_epi16(_mm_and_si128(amount, _mm_set1_epi16((1 << kAmountBits) - 1)), st.multiplier),
            _mm_and_si128(coefficients, two),
            coefficient(1),
            coefficient(2),
            coefficient(3),
            coefficient(4),
            coefficient(5),
            fired,
            _mm_mullo_epi16(xDown, _mm_set1_epi16(kDotQuantum))};
  }

  // The step in every lane: returns the final value of the entry behind
  // (its down share, held from the step before, plus this step's behind)
  // and the lanes that print.
  QV_SEVEN_STEP static __m128i Step(State& st, const Pixel& px, __m128i here, __m128i& fire) {
    const __m128i a0 = _mm_add_epi16(st.carry, _mm_add_epi16(px.add, here));  // one add on the carry's chain
    const __m128i noise = _mm_load_si128(st.noise + st.position);
    st.position = (st.position + 1) & kWalkNoiseMask;
    const __m128i threshold = _mm_adds_epi16(px.base, Noise_Rows ? _mm_mullo_epi16(noise, px.factor) : noise);
    fire = _mm_cmpgt_epi16(a0, threshold);
    const __m128i q2 = _mm_srai_epi16(a0, 2), q3 = _mm_srai_epi16(a0, 3), q4 = _mm_srai_epi16(a0, 4);
    const __m128i carry = _mm_sub_epi16(
        _mm_sub_epi16(_mm_sub_epi16(a0, _mm_and_si128(fire, px.fired)), _mm_mullo_epi16(q4, px.total4)),
        _mm_add_epi16(_mm_mullo_epi16(q2, px.total2), _mm_mullo_epi16(q3, px.total3)));
    const __m128i down = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(q2, px.down2), _mm_mullo_epi16(q3, px.down3)),
        _mm_sub_epi16(_mm_mullo_epi16(q4, px.down4), _mm_and_si128(fire, px.fired_down)));
    const __m128i a = _mm_sub_epi16(a0, _mm_and_si128(fire, _mm_set1_epi16(kDotUnit)));
    const __m128i out = _mm_add_epi16(st.pending, _mm_sub_epi16(_mm_sub_epi16(a, carry), down));
    st.carry = carry;
    st.pending = down;
    const __m128i stored = Kept(st, out, st.previous);
    st.previous = here;
    return stored;
  }

  // Pixel x alone: dots set one at a time.
  template <Direction D>
  QV_SEVEN_STEP static void Single(State& st, int32_t x) {
    const Pixel px = Load(st, x);
#pragma GCC unroll 2
    for (int i = 0; i < S; ++i) {
      const size_t j = Sub_Dot(x) + static_cast<size_t>(D == Direction::Left_To_Right ? i : S - 1 - i);
      __m128i fire;
      const __m128i out = Step(st, px, st.cells[j + 1], fire);
      st.cells[D == Direction::Left_To_Right ? j : j + 2] = out;
      const int bits = _mm_movemask_epi8(fire);
#pragma GCC unroll 8
      for (int s = 0; s < kSevenInkSlots; ++s)
        if (used(s)) Set_Dot_If(st.lanes[s].row, j, ((bits >> (2 * s)) & 1) != 0);
    }
  }

  // Pixels [x, x + 8 / S): one output byte of sub-dots, in direction D.
  template <Direction D>
  QV_SEVEN_STEP static void Block(State& st, int32_t x) {
    const size_t j = Sub_Dot(x);
    __m128i dots = _mm_setzero_si128();
    Pixel px;
#pragma GCC unroll 8
    for (int k = 0; k < kWalkBlock; ++k) {
      const int m = D == Direction::Left_To_Right ? k : kWalkBlock - 1 - k;  // sub-dot j + m
      if (k % S == 0) px = Load(st, x + m / S);
      __m128i fire;
      const __m128i out = Step(st, px, st.cells[j + static_cast<size_t>(m) + 1], fire);
      // Left to right, step m settles entry j + m; right to left, entry j + m + 2.
      st.cells[D == Direction::Left_To_Right ? j + static_cast<size_t>(m) : j + static_cast<size_t>(m) + 2] = out;
      dots = _mm_or_si128(dots, _mm_and_si128(fire, _mm_set1_epi16(static_cast<int16_t>(0x80 >> m))));
    }
    const auto bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(dots, dots)));
#pragma GCC unroll 8
    for (int s = 0; s < kSevenInkSlots; ++s)
      if (used(s)) st.lanes[s].row[j / kWalkBlock] |= static_cast<uint8_t>(bytes >> (8 * s));  // a second pass adds to the first
  }

  Seven_Ink_Halftone_Module& module_;
  __m128i* cells_;
  Walk_Lane lanes_[kErrorCellLanes];
  const __m128i* noise_;
  __m128i multiplier_;
  __m128i keep_;
  __m128i carry_;
  uint32_t position_;
};

// One plane as a scalar chain. The carry is kept unwrapped between steps:
// only the sum it enters is taken to 16 bits, which is the same value.
struct Chain_Plane {
  const uint8_t* in;
  uint8_t* row;
  int16_t* error_line;  // the slot's cell 0; cell i is kErrorCellLanes * i further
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
      auto cell = [line](size_t i) -> int16_t& { return line[kErrorCellLanes * i]; };
      const Chain_Record* const records = plane_.records;
      const int shift = plane_.shift;
      const int32_t* const noise = Noise_Table[0];
      const size_t first = static_cast<size_t>(S) * static_cast<size_t>(x0);
      const size_t end = static_cast<size_t>(S) * static_cast<size_t>(x0 + n);
      // The entry behind the first dot, and the dots of the byte in hand.
      int pending = cell(kForward ? first : end + 1);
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
          const int fed = add + cell(d + 1);  // off the carry's chain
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
          cell(kForward ? d : d + 2) = static_cast<int16_t>(pending + behind);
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
      cell(kForward ? end : first + 1) = static_cast<int16_t>(pending);
      carry_ = static_cast<int16_t>(carry);
      position_ = p;
    }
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
