// The seven planes' walk on processors with AVX2. A plane's carry runs
// through the whole page, line after line and pass after pass, so there is
// no second chain to interleave; the walk is bound by its count of vector
// operations. A step needs the total share for the carry and the down share
// for the cell below, each three multiplies of the same quotients. Here one
// 256-bit vector holds a dot position twice: the low half works out the
// carry, the high half, from the same sum and quotients, what the dot leaves
// after the share below (a - down), so one multiply serves both shares. A
// lane move brings the carry into both halves for the next step and puts it
// beside the high half, where behind = (a - down) - carry.
//
// The recipe's entries are 32 bytes, one 16-byte half per vector half, with
// the shares already negated, so a pixel's fields come from one transpose
// and need no unpacking of bits. Bit for bit the same as the narrow walk.
//
// Paper white (no ink in any plane) is most of a page's dot positions on
// text and margins; there no dot can print, and the recipes split with one
// quotient, so a block of white steps on a much shorter chain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"
#include "halftone7/seven_ink_halftone_module.h"
#include "halftone7/seven_ink_walk.h"

#include <immintrin.h>

// Every member runs only inside a caller built for AVX2.
#define QV_WIDE_STEP [[gnu::always_inline, gnu::target("avx2")]] inline

namespace qv::imaging::seven {

// One ink amount of a recipe, per half (low: the carry, high: a - down):
//   base     the threshold before noise, in both halves
//   amount   the ink value, in both halves
//   share    minus the coefficients of q2, q3, q4: of the total share
//            below and behind in the low half, of the down share in the
//            high half
//   fired    what a dot takes beyond the shares' change: from the carry
//            (4080 - 255 x_total) in the low half, from a - down
//            (4080 - 255 x_down) in the high half
//   factor   the noise row's factor (1, 2 or 4), in both halves
struct alignas(32) Wide_Record {
  struct Half {
    int16_t base, amount, share2, share3, share4, fired, factor, pad;
  } low, high;
};
static_assert(sizeof(Wide_Record) == 32);

struct Wide_Table {
  bool usable = false;
  bool noise_rows = false;
  std::array<Wide_Record, kInkLevels> records{};
};

// The wide form of a packed table: the same entries, spread out.
inline Wide_Table Widen(const Packed_Table& packed) {
  Wide_Table t;
  if (!packed.usable) return t;
  const int field = (1 << kCoefficientBits) - 1;
  for (size_t v = 0; v < kInkLevels; ++v) {
    const Packed_Record& p = packed.records[v];
    const int c = static_cast<uint16_t>(p.coefficients);
    auto coefficient = [&](int i) { return static_cast<int16_t>(-((c >> (kCoefficientBits * i)) & field)); };
    const int amount = static_cast<uint16_t>(p.amount) & ((1 << kAmountBits) - 1);
    const int xDown = static_cast<uint16_t>(p.amount) >> kAmountBits;
    const auto factor = static_cast<int16_t>(c >> kNoiseFactorShift);
    Wide_Record& w = t.records[v];
    w.low = {p.base, static_cast<int16_t>(amount), coefficient(0), coefficient(1), coefficient(2), p.fired, factor, 0};
    w.high = {p.base,         static_cast<int16_t>(amount), coefficient(3), coefficient(4), coefficient(5),
              static_cast<int16_t>(kDotUnit - kDotQuantum * xDown), factor, 0};
  }
  t.noise_rows = packed.noise_rows;
  t.usable = true;
  return t;
}

inline constexpr Wide_Record kInertWideRecord{{kNeverFires, 0, 0, 0, 0, 0, 0, 0}, {kNeverFires, 0, 0, 0, 0, 0, 0, 0}};

struct Wide_Lane {
  const uint8_t* in;
  uint8_t* row;
  int16_t multiplier;  // 1 << shift
  const Wide_Record* records;
};

// The seven planes in slots 0..6, S sub-dots per pixel; Noise_Rows: some
// lane scales the noise by its row.
template <int S, bool Noise_Rows>
class Seven_Ink_Wide_Walk {
  static_assert(S == 1 || S == 2);
  static constexpr int kPixelsPerBlock = kWalkBlock / S;

 public:
  QV_WIDE_STEP Seven_Ink_Wide_Walk(Seven_Ink_Halftone_Module& m, const Wide_Lane (&lanes)[kSevenInkSlots])
      : module_(m), cells_(reinterpret_cast<__m128i*>(m.Cells())), noise_(Noise_Broadcast()),
        position_(m.Noise_Position()) {
    alignas(16) int16_t carry[kErrorCellLanes] = {};
    alignas(16) int16_t multiplier[kErrorCellLanes] = {};
    for (int s = 0; s < kSevenInkSlots; ++s) {
      lanes_[s] = lanes[s];
      carry[s] = m.Running_Error(s);
      multiplier[s] = lanes[s].multiplier;
    }
    carry_ = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(carry)));
    multiplier_ = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(multiplier)));
    const uint8_t none[kSevenInkSlots] = {};
    blank_ = Blank_Fields(Fields(lanes_, multiplier_, none));
  }

  // One pass over pixels [x0, x0 + n); the caller folds the guard cells.
  template <Direction D>
  QV_WIDE_STEP void Pass(int32_t x0, int32_t n) {
    if (n > 0) {
      // Locals only: a store of cells or dot bytes could alias members.
      State st;
      st.cells = cells_;
      st.noise = noise_;
      for (int s = 0; s < kSevenInkSlots; ++s) st.lanes[s] = lanes_[s];
      st.multiplier = multiplier_;
      st.carry = carry_;
      st.position = position_;
      st.blank = blank_;
      const int32_t end = x0 + n;
      if constexpr (D == Direction::Left_To_Right) {
        st.pending = Both(st.cells + Sub_Dot(x0));
        int32_t x = x0;
        for (; x < end && x % kPixelsPerBlock != 0; ++x) Single<D>(st, x);
        for (; x + kPixelsPerBlock <= end; x += kPixelsPerBlock) {
          if (st.blank.shift != 0 && Blank(st, x))
            Any_Blank_Block<D>(st, x);
          else
            Block<D>(st, x);
        }
        for (; x < end; ++x) Single<D>(st, x);
        Store_High(st.cells + Sub_Dot(end), st.pending);
      } else {
        st.pending = Both(st.cells + Sub_Dot(end) + 1);
        int32_t x = end;
        for (; x > x0 && x % kPixelsPerBlock != 0; --x) Single<D>(st, x - 1);
        for (; x - kPixelsPerBlock >= x0; x -= kPixelsPerBlock) {
          if (st.blank.shift != 0 && Blank(st, x - kPixelsPerBlock))
            Any_Blank_Block<D>(st, x - kPixelsPerBlock);
          else
            Block<D>(st, x - kPixelsPerBlock);
        }
        for (; x > x0; --x) Single<D>(st, x - 1);
        Store_High(st.cells + Sub_Dot(x0) + 1, st.pending);
      }
      carry_ = st.carry;
      position_ = st.position;
    }
  }

  // Carries back to the module; returns the noise position.
  QV_WIDE_STEP uint32_t Finish() {
    alignas(16) int16_t carry[kErrorCellLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(carry), _mm256_castsi256_si128(carry_));
    for (int s = 0; s < kSevenInkSlots; ++s) module_.Running_Error(s) = carry[s];
    return position_;
  }

 private:
  struct Pixel {
    __m256i base, factor, add, share2, share3, share4, fired;
  };
  // The fields of a pixel whose every lane holds no ink: it never prints
  // (an amount of 0 never fires), so a step is the split alone. Where every
  // lane's shares take one quotient q = a >> shift, c x q is worked out as
  // (q & once) + (2q & twice), 2q being a >> (shift - 1) with its lowest
  // bit cleared; shift 0: they take more, and blank blocks step as any.
  struct Blank_Pixel {
    __m128i add, total_once, total_twice, down_once, down_twice;
    int shift;
  };

  QV_WIDE_STEP static Blank_Pixel Blank_Fields(const Pixel& px) {
    Blank_Pixel b{};
    b.add = _mm256_castsi256_si128(px.add);
    alignas(32) int16_t share[3][2][kErrorCellLanes];  // minus the coefficients of q2, q3, q4: total, down
    _mm256_store_si256(reinterpret_cast<__m256i*>(share[0]), px.share2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(share[1]), px.share3);
    _mm256_store_si256(reinterpret_cast<__m256i*>(share[2]), px.share4);
    unsigned used = 0;
    for (int q = 0; q < 3; ++q)
      for (int l = 0; l < 2 * kErrorCellLanes; ++l)
        if (share[q][l / kErrorCellLanes][l % kErrorCellLanes] != 0) used |= 1u << q;
    if ((used & (used - 1)) != 0) return b;
    const int q = used != 0 ? __builtin_ctz(used) : 2;
    alignas(16) int16_t masks[2][2][kErrorCellLanes];  // total, down: once, twice
    for (int h = 0; h < 2; ++h)
      for (int l = 0; l < kErrorCellLanes; ++l) {
        const int c = -share[q][h][l];
        if (c < 0 || c > 3) return b;
        masks[h][0][l] = (c & 1) != 0 ? int16_t{-1} : int16_t{0};
        masks[h][1][l] = (c & 2) != 0 ? static_cast<int16_t>(0xFFFE) : int16_t{0};
      }
    b.total_once = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0][0]));
    b.total_twice = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0][1]));
    b.down_once = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1][0]));
    b.down_twice = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1][1]));
    b.shift = q + 2;
    return b;
  }

  struct State {
    __m128i* cells;
    const __m128i* noise;
    Wide_Lane lanes[kSevenInkSlots];
    __m256i multiplier;
    __m256i carry;    // the carry in both halves
    __m256i pending;  // high half: the down share of the step before
    uint32_t position;
    Blank_Pixel blank;
  };

  static size_t Sub_Dot(int32_t x) { return static_cast<size_t>(S) * static_cast<size_t>(x); }

  QV_WIDE_STEP static __m256i Both(const __m128i* p) { return _mm256_broadcastsi128_si256(_mm_load_si128(p)); }
  QV_WIDE_STEP static void Store_High(__m128i* p, __m256i v) { _mm_store_si128(p, _mm256_extracti128_si256(v, 1)); }

  // The lanes' entries for pixel x to one vector per field.
  QV_WIDE_STEP static Pixel Load(const State& st, int32_t x) {
    uint8_t values[kSevenInkSlots];
#pragma GCC unroll 7
    for (int s = 0; s < kSevenInkSlots; ++s) values[s] = st.lanes[s].in[x];
    return Fields(st.lanes, st.multiplier, values);
  }

  // The lanes' entries for these values to one vector per field.
  QV_WIDE_STEP static Pixel Fields(const Wide_Lane (&lanes)[kSevenInkSlots], __m256i multiplier,
                                   const uint8_t (&values)[kSevenInkSlots]) {
    __m256i r[8];
#pragma GCC unroll 7
    for (int s = 0; s < kSevenInkSlots; ++s)
      r[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&lanes[s].records[values[s]]));
    r[7] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&kInertWideRecord));
    const __m256i a01 = _mm256_unpacklo_epi16(r[0], r[1]), a23 = _mm256_unpacklo_epi16(r[2], r[3]);
    const __m256i a45 = _mm256_unpacklo_epi16(r[4], r[5]), a67 = _mm256_unpacklo_epi16(r[6], r[7]);
    const __m256i b01 = _mm256_unpackhi_epi16(r[0], r[1]), b23 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i b45 = _mm256_unpackhi_epi16(r[4], r[5]), b67 = _mm256_unpackhi_epi16(r[6], r[7]);
    // Fields 0, 1 | 2, 3 | 4, 5 | 6, 7 of lanes 0..3 and 4..7.
    const __m256i f01 = _mm256_unpacklo_epi32(a01, a23), f01b = _mm256_unpacklo_epi32(a45, a67);
    const __m256i f23 = _mm256_unpackhi_epi32(a01, a23), f23b = _mm256_unpackhi_epi32(a45, a67);
    const __m256i f45 = _mm256_unpacklo_epi32(b01, b23), f45b = _mm256_unpacklo_epi32(b45, b67);
    const __m256i f67 = _mm256_unpackhi_epi32(b01, b23), f67b = _mm256_unpackhi_epi32(b45, b67);
    Pixel px;
    px.base = _mm256_unpacklo_epi64(f01, f01b);
    px.add = _mm256_mullo_epi16(_mm256_unpackhi_epi64(f01, f01b), multiplier);
    px.share2 = _mm256_unpacklo_epi64(f23, f23b);
    px.share3 = _mm256_unpackhi_epi64(f23, f23b);
    px.share4 = _mm256_unpacklo_epi64(f45, f45b);
    px.fired = _mm256_unpackhi_epi64(f45, f45b);
    px.factor = Noise_Rows ? _mm256_unpacklo_epi64(f67, f67b) : _mm256_setzero_si256();
    return px;
  }

  // The step: returns the value of the entry behind in its high half and
  // the lanes that print (both halves alike).
  QV_WIDE_STEP static __m256i Step(State& st, const Pixel& px, __m256i here, __m256i& fire) {
    // Left to itself the compiler adds the carry first: the carry would
    // wait for two adds.
    __m256i fed = _mm256_add_epi16(px.add, here);
    asm("" : "+x"(fed));
    const __m256i a0 = _mm256_add_epi16(st.carry, fed);
    const __m256i noise = _mm256_broadcastsi128_si256(_mm_load_si128(st.noise + st.position));
    st.position = (st.position + 1) & kWalkNoiseMask;
    const __m256i threshold = _mm256_adds_epi16(px.base, Noise_Rows ? _mm256_mullo_epi16(noise, px.factor) : noise);
    fire = _mm256_cmpgt_epi16(a0, threshold);
    const __m256i q2 = _mm256_srai_epi16(a0, 2), q3 = _mm256_srai_epi16(a0, 3), q4 = _mm256_srai_epi16(a0, 4);
    // low: the carry; high: a - down.
    const __m256i r = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_sub_epi16(a0, _mm256_and_si256(fire, px.fired)), _mm256_mullo_epi16(q4, px.share4)),
        _mm256_add_epi16(_mm256_mullo_epi16(q2, px.share2), _mm256_mullo_epi16(q3, px.share3)));
    const __m256i carry = _mm256_permute4x64_epi64(r, 0x44);
    const __m256i a = _mm256_sub_epi16(a0, _mm256_and_si256(fire, _mm256_set1_epi16(kDotUnit)));
    const __m256i out = _mm256_add_epi16(st.pending, _mm256_sub_epi16(r, carry));
    st.carry = carry;
    st.pending = _mm256_sub_epi16(a, r);
    return out;
  }

  // Pixel x alone: dots set one at a time.
  template <Direction D>
  QV_WIDE_STEP static void Single(State& st, int32_t x) {
    const Pixel px = Load(st, x);
#pragma GCC unroll 2
    for (int i = 0; i < S; ++i) {
      const size_t j = Sub_Dot(x) + static_cast<size_t>(D == Direction::Left_To_Right ? i : S - 1 - i);
      __m256i fire;
      const __m256i out = Step(st, px, Both(st.cells + j + 1), fire);
      Store_High(st.cells + (D == Direction::Left_To_Right ? j : j + 2), out);
      const int bits = _mm_movemask_epi8(_mm256_castsi256_si128(fire));
#pragma GCC unroll 7
      for (int s = 0; s < kSevenInkSlots; ++s) Set_Dot_If(st.lanes[s].row, j, ((bits >> (2 * s)) & 1) != 0);
    }
  }

  // Pixels [x, x + 8 / S): one output byte of sub-dots, in direction D.
  template <Direction D>
  QV_WIDE_STEP static void Block(State& st, int32_t x) {
    const size_t j = Sub_Dot(x);
    __m256i dots = _mm256_setzero_si256();
    Pixel px;
#pragma GCC unroll 8
    for (int k = 0; k < kWalkBlock; ++k) {
      const int m = D == Direction::Left_To_Right ? k : kWalkBlock - 1 - k;  // sub-dot j + m
      if (k % S == 0) px = Load(st, x + m / S);
      __m256i fire;
      const __m256i out = Step(st, px, Both(st.cells + j + static_cast<size_t>(m) + 1), fire);
      // Left to right, step m settles entry j + m; right to left, entry j + m + 2.
      Store_High(st.cells + (D == Direction::Left_To_Right ? j + static_cast<size_t>(m) : j + static_cast<size_t>(m) + 2),
                 out);
      dots = _mm256_or_si256(dots, _mm256_and_si256(fire, _mm256_set1_epi16(static_cast<int16_t>(0x80 >> m))));
    }
    const __m128i low = _mm256_castsi256_si128(dots);
    const auto bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(low, low)));
#pragma GCC unroll 7
    for (int s = 0; s < kSevenInkSlots; ++s)
      st.lanes[s].row[j / kWalkBlock] |= static_cast<uint8_t>(bytes >> (8 * s));  // a second pass adds to the first
  }

  // Whether pixels [x, x + 8 / S) hold no ink in any lane.
  QV_WIDE_STEP static bool Blank(const State& st, int32_t x) {
    using Word = std::conditional_t<S == 1, uint64_t, uint32_t>;
    static_assert(sizeof(Word) == kPixelsPerBlock);
    Word any = 0;
#pragma GCC unroll 7
    for (int s = 0; s < kSevenInkSlots; ++s) {
      Word w;
      std::memcpy(&w, st.lanes[s].in + x, sizeof w);
      any |= w;
    }
    return any == 0;
  }

  // Pixels [x, x + 8 / S) with no ink, their shares taking one quotient.
  // The carry is worked out on its own in the low half, so its chain holds
  // no lane move and no multiply; and since the next sum is this one less
  // its total share plus what the next cell brings, that addition runs
  // beside the split: the chain is a shift, a mask, an add and a subtract.
  template <Direction D, int Shift>
  QV_WIDE_STEP static void Single_Quotient_Block(State& st, int32_t x) {
    const size_t j = Sub_Dot(x);
    const Blank_Pixel& px = st.blank;
    auto fedAt = [&](int k) {
      const int m = D == Direction::Left_To_Right ? k : kWalkBlock - 1 - k;  // sub-dot j + m
      return _mm_add_epi16(px.add, _mm_load_si128(st.cells + j + static_cast<size_t>(m) + 1));
    };
    __m128i pending = _mm256_extracti128_si256(st.pending, 1);
    __m128i a0 = _mm_add_epi16(_mm256_castsi256_si128(st.carry), fedAt(0));
#pragma GCC unroll 8
    for (int k = 0; k < kWalkBlock; ++k) {
      const int m = D == Direction::Left_To_Right ? k : kWalkBlock - 1 - k;
      const __m128i q = _mm_srai_epi16(a0, Shift), twice = _mm_srai_epi16(a0, Shift - 1);
      const __m128i total = _mm_add_epi16(_mm_and_si128(q, px.total_once), _mm_and_si128(twice, px.total_twice));
      const __m128i down = _mm_add_epi16(_mm_and_si128(q, px.down_once), _mm_and_si128(twice, px.down_twice));
      // Behind: the total share less the down share, onto the down share before.
      _mm_store_si128(
          st.cells + (D == Direction::Left_To_Right ? j + static_cast<size_t>(m) : j + static_cast<size_t>(m) + 2),
          _mm_add_epi16(pending, _mm_sub_epi16(total, down)));
      pending = down;
      if (k + 1 < kWalkBlock) {
        // The next cell's load and add wait on nothing the chain computes.
        __m128i ahead = _mm_add_epi16(a0, fedAt(k + 1));
        asm("" : "+x"(ahead));
        a0 = _mm_sub_epi16(ahead, total);
      } else {
        st.carry = _mm256_broadcastsi128_si256(_mm_sub_epi16(a0, total));
      }
    }
    st.position = (st.position + kWalkBlock) & kWalkNoiseMask;
    st.pending = _mm256_broadcastsi128_si256(pending);
  }

  template <Direction D>
  QV_WIDE_STEP static void Any_Blank_Block(State& st, int32_t x) {
    switch (st.blank.shift) {
      case 2: Single_Quotient_Block<D, 2>(st, x); break;
      case 3: Single_Quotient_Block<D, 3>(st, x); break;
      case 4: Single_Quotient_Block<D, 4>(st, x); break;
      default: Block<D>(st, x); break;
    }
  }

  Seven_Ink_Halftone_Module& module_;
  __m128i* cells_;
  Wide_Lane lanes_[kSevenInkSlots];
  const __m128i* noise_;
  __m256i multiplier_;
  __m256i carry_;
  uint32_t position_;
  Blank_Pixel blank_;
};

}  // namespace qv::imaging::seven

#undef QV_WIDE_STEP
