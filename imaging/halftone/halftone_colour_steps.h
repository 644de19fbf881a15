// Building blocks of the multi-plane halftone kernels: per-plane recipes (the
// tables one plane reads in one table set), the walk of one pass, and the
// plane groups whose rules tie planes together.
//
// A kernel instance is a few groups walked together over a line: every
// sub-dot steps each group in turn, from the same noise position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

// The per-sub-dot steps must fold into the walk's loop: left to the
// inliner's budget they become calls, and the groups live in memory.
#define QV_STEP [[gnu::always_inline]] inline

namespace qv::imaging::colour {

constexpr uint32_t kNoiseMask = kNoiseColumns - 1;

// Speed diffusion: a quarter down, a quarter behind, at every ink amount.
inline constexpr Error_Masks kQuarterSplit{-1, 0, 0, 0, -1, 0, 0, 0};

// Splits carry `a` at the sub-dot whose entry is `here`, by mask row w (no
// multiplications: the weight tables' coefficients are 0, 1 or 2): the down
// share replaces the entry, the behind share goes to the passed neighbour,
// the rest is returned as the new carry.
template <Direction D>
QV_STEP int16_t Split_Into(int16_t a, const Error_Masks& w, int16_t* here) {
  const Error_Split s = Split_Error(a, w);
  *here = s.down;
  here[Behind_Offset<D>] = Wrap16(here[Behind_Offset<D>] + s.behind);
  return Wrap16(a - s.down - s.behind);
}

// What a plane's thresholds use for the noise row: a noise-class table
// indexed by the amount, or always row 0.
enum class Noise_Rows { By_Class, Row_Zero };

// The tables one plane reads. The choices are template flags rather than
// tests of the table addresses, which are not constants in every build.
// Triple: the plane is fed 3 v instead of v << shift.
template <const int32_t* Threshold, const int32_t* Noise_Class, Noise_Rows Rows, const Error_Masks* Weights,
          Zero_Input Decay, bool Triple = false>
struct Recipe {
  static constexpr Zero_Input kDecay = Decay;
  static constexpr bool kSpeed = false;

  QV_STEP static int32_t Base(unsigned v) { return Threshold[v]; }
  QV_STEP static const int32_t* Noise_Row(unsigned v) {
    if constexpr (Rows == Noise_Rows::Row_Zero) return Noise_Table[0];
    else return Noise_Table[Noise_Class[v]];
  }
  QV_STEP static const Error_Masks& Weights_For(unsigned v) { return Weights[v]; }
  QV_STEP static int Add(unsigned v, int shift) {
    if constexpr (Triple) return static_cast<int>(3 * v);
    else return static_cast<int>(v) << shift;
  }
};

// Speed diffusion: threshold 0, quarter split, decay x 31 / 32.
struct Speed_Recipe {
  static constexpr Zero_Input kDecay = Zero_Input::Decay_31_32;
  static constexpr bool kSpeed = true;

  QV_STEP static int32_t Base(unsigned) { return 0; }
  QV_STEP static const int32_t* Noise_Row(unsigned) { return Noise_Table[0]; }
  QV_STEP static const Error_Masks& Weights_For(unsigned) { return kQuarterSplit; }
  QV_STEP static int Add(unsigned v, int shift) { return static_cast<int>(v) << shift; }
};

using T8_N12_W23 =
    Recipe<Threshold_Table_8, Noise_Class_Table_12, Noise_Rows::By_Class, Weight_Table_W23_Masks, Zero_Input::Decay_31_32>;
using T4_N7_W5 =
    Recipe<Threshold_Table_4, Noise_Class_Table_7, Noise_Rows::By_Class, Weight_Table_W5_Masks, Zero_Input::Decay_Half>;
using T2_N3_W56 =
    Recipe<Threshold_Table_2, Noise_Class_Table_3, Noise_Rows::By_Class, Weight_Table_W56_Masks, Zero_Input::Decay_Half>;
using T1_W8 = Recipe<Threshold_Table_1, nullptr, Noise_Rows::Row_Zero, Weight_Table_W8_Masks, Zero_Input::Decay_Half>;
using T0_W89 =
    Recipe<Threshold_Table_0, nullptr, Noise_Rows::Row_Zero, Weight_Table_W89_Masks, Zero_Input::Decay_Half>;
using T9_W11_Triple =
    Recipe<Threshold_Table_9, nullptr, Noise_Rows::Row_Zero, Weight_Table_W11_Masks, Zero_Input::Decay_Half, true>;
using T11_W11K =
    Recipe<Threshold_Table_11, nullptr, Noise_Rows::Row_Zero, Weight_Table_W11K_Masks, Zero_Input::Decay_Half>;
using T10_W10C =
    Recipe<Threshold_Table_10, nullptr, Noise_Rows::Row_Zero, Weight_Table_W10C_Masks, Zero_Input::Decay_Half>;

// Zero-input rule of a recipe in a family: family B keeps the carry.
template <class R, bool Decays>
constexpr Zero_Input kZeroInput = Decays ? R::kDecay : Zero_Input::Keep;

// One plane's buffers and running error for the length of a walk. The carry
// is worked on in a local copy and written back by Finish().
struct Plane_Io {
  const uint8_t* in;
  uint8_t* row;
  int16_t* error_line;
  int16_t* carry_out;
  int shift;
  int16_t carry;

  Plane_Io(Halftone_Module& m, Plane_Slot slot, const uint8_t* input_plane, uint8_t* output_row, int input_shift)
      : in(input_plane),
        row(output_row),
        error_line(m.Error_Line(slot)),
        carry_out(&m.Carry(slot)),
        shift(input_shift),
        carry(m.Carry(slot)) {}
  QV_STEP void Finish() const { *carry_out = carry; }
  template <Direction D>
  QV_STEP void Fold(int dots_per_pixel, int32_t x0, int32_t n) const {
    Fold_Spill<D>(error_line, dots_per_pixel, x0, n);
  }
};

template <Direction D>
constexpr ptrdiff_t kSubDotStep = D == Direction::Left_To_Right ? 1 : -1;

// One pass over pixels [x0, x0 + n) and their S sub-dots in direction D;
// every group steps at every sub-dot, in the order given, and the noise
// position advances once per sub-dot. Groups never exchange a value, so
// their carry chains are independent and the processor overlaps them.
template <Direction D, int S, class... Groups>
QV_STEP void Walk(int32_t x0, int32_t n, uint32_t& position, Groups&... g) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = D == Direction::Left_To_Right ? x0 + k : x0 + n - 1 - k;
    (g.Load(x), ...);
    size_t j = static_cast<size_t>(S) * static_cast<size_t>(x) + (D == Direction::Left_To_Right ? 0 : S - 1);
    for (int i = 0; i < S; ++i, j += kSubDotStep<D>) {
      (g.template Step<D>(j, position), ...);
      position = (position + 1) & kNoiseMask;
    }
  }
}

// The passes of one line, each followed by the spill folds of the groups'
// error lines; the carries go back to the module at the end. Returns the
// noise position after the last pass. The groups must be the caller's
// locals: kept out of memory reached through pointers (a dot's byte store
// may alias anything there), their state stays in registers.
template <int S, class... Groups>
QV_STEP uint32_t Diffuse(Pass_Plan plan, int32_t x0, int32_t n, uint32_t start, Groups&... g) {
  uint32_t position = start;
  if (plan.left_to_right) {
    Walk<Direction::Left_To_Right, S>(x0, n, position, g...);
    (g.template Fold<Direction::Left_To_Right>(S, x0, n), ...);
  }
  if (plan.right_to_left) {
    Walk<Direction::Right_To_Left, S>(x0, n, position, g...);
    (g.template Fold<Direction::Right_To_Left>(S, x0, n), ...);
  }
  (g.Finish(), ...);
  return position;
}

// A table set without rules diffuses nothing; the passes' folds still run.
inline void Fold_Only(int16_t* error_line, Pass_Plan plan, int dots_per_pixel, int32_t x0, int32_t n) {
  if (plan.left_to_right) Fold_Spill<Direction::Left_To_Right>(error_line, dots_per_pixel, x0, n);
  if (plan.right_to_left) Fold_Spill<Direction::Right_To_Left>(error_line, dots_per_pixel, x0, n);
}

// Dot decision and carry update shared by the planes: a plane fires when its
// amount is not 0 and its carry is above the threshold. Taking the dot and
// the zero-amount decay are written as masks: whether a dot fires is close
// to a coin toss in mid-tones, and a branch on it would be mispredicted half
// the time.
QV_STEP bool Fires(unsigned v, int16_t a, int32_t threshold) { return (v != 0) & (a > threshold); }
QV_STEP int16_t Take_Dot(int16_t a, bool fire, int unit) { return Wrap16(a - (unit & -static_cast<int>(fire))); }
template <Zero_Input Z>
QV_STEP int16_t Decay_If_Zero(unsigned v, int16_t a) {
  if constexpr (Z == Zero_Input::Keep) {
    return a;
  } else {
    const int keep = -static_cast<int>(v != 0);
    return static_cast<int16_t>((a & keep) | (Apply_Zero_Input<Z>(a) & ~keep));
  }
}

// One plane on its own: accumulate, decide, decay a zero amount, split.
template <class R, bool Decays>
struct Single_Plane {
  Plane_Io p;
  unsigned v = 0;
  int add = 0;
  int32_t base = 0;
  const int32_t* noise = nullptr;
  const Error_Masks* w = nullptr;

  QV_STEP void Load(int32_t x) {
    v = p.in[x];
    add = R::Add(v, p.shift);
    base = R::Base(v);
    noise = R::Noise_Row(v);
    w = &R::Weights_For(v);
  }
  template <Direction D>
  QV_STEP void Step(size_t j, uint32_t position) {
    int16_t* here = p.error_line + j + 1;
    int16_t a = Wrap16(p.carry + add + *here);
    const int32_t threshold = R::kSpeed ? 0 : base + noise[position];
    const bool fire = Fires(v, a, threshold);
    a = Take_Dot(a, fire, kDotUnit);
    a = Decay_If_Zero<kZeroInput<R, Decays>>(v, a);
    Set_Dot_If(p.row, j, fire);
    p.carry = Split_Into<D>(a, *w, here);
  }
  template <Direction D>
  QV_STEP void Fold(int s, int32_t x0, int32_t n) const { p.Fold<D>(s, x0, n); }
  QV_STEP void Finish() const { p.Finish(); }
};

// Cyan and magenta of the three-plane quality rule (done in the lanes):
// where both amounts are highlights (47 or less) the two planes share one
// decision on their summed carries against the threshold of the summed
// amount; at most one of them fires, and both split by the weights of the
// sum. A zero amount decays the plane's carry after its split.
constexpr unsigned kJointHighlightMax = 47;

// One colour plane with two dot sizes. The byte is a level bit (128 and
// above: the small dot is certain, diffusion only decides whether it grows)
// and a remainder, which alone feeds the carry. A dot here is worth 4064.
constexpr unsigned kLevelBit = 128;
constexpr unsigned kRemainderMask = 127;

struct Two_Bit_Level {
  bool small;
  bool large;
};
// The decision for amount v whose carry passed (`fire`) or not.
QV_STEP Two_Bit_Level Two_Bit_Decide(unsigned v, bool fire) {
  const bool big = v >= kLevelBit;
  return {big ? !fire : (v != 0 && fire), big && fire};
}

template <bool Speed, bool Decays>
struct Two_Bit_Plane {
  Plane_Io p;
  uint8_t* large_row;
  unsigned v = 0;
  int add = 0;
  int32_t base = 0;
  const int32_t* noise = nullptr;
  const Error_Masks* w = nullptr;

  QV_STEP void Load(int32_t x) {
    v = p.in[x];
    add = static_cast<int>(v & kRemainderMask) << p.shift;
    if constexpr (Speed) {
      w = &kQuarterSplit;
    } else {
      base = Threshold_Table_13[v];
      noise = Noise_Table[Noise_Class_Table_14[v]];
      w = &Weight_Table_W23_Masks[2 * (v & kRemainderMask)];
    }
  }
  template <Direction D>
  QV_STEP void Step(size_t j, uint32_t position) {
    int16_t* here = p.error_line + j + 1;
    int16_t a = Wrap16(p.carry + add + *here);
    const int32_t threshold = Speed ? 0 : base + noise[position];
    const bool pass = a > threshold;
    const Two_Bit_Level level = Two_Bit_Decide(v, pass);
    a = Take_Dot(a, (v != 0) & pass, kTwoBitDotUnit);
    a = Decay_If_Zero<Decays ? Zero_Input::Decay_31_32 : Zero_Input::Keep>(v, a);
    Set_Dot_If(p.row, j, level.small);
    Set_Dot_If(large_row, j, level.large);
    p.carry = Split_Into<D>(a, *w, here);
  }
  template <Direction D>
  QV_STEP void Fold(int s, int32_t x0, int32_t n) const { p.Fold<D>(s, x0, n); }
  QV_STEP void Finish() const { p.Finish(); }
};

// A two-size dark ink and the light ink of its hue (six planes, two-bit).
// In family A a dark amount of 128 or more counts the light amount as 0 (its
// carry shrinks), and the light ink is decided only where the dark one set
// no bit. The light ink follows the single-plane rule of table sets 2 and 3.
template <bool Decays, bool Light_Rule>
struct Two_Bit_Dark_Light_Pair {
  Two_Bit_Plane<false, Decays> dark;
  Plane_Io l;
  unsigned vl = 0;
  int add_l = 0;
  int32_t base_l = 0;
  const int32_t* noise_l = nullptr;
  const Error_Masks* w_l = nullptr;

  QV_STEP void Load(int32_t x) {
    dark.Load(x);
    vl = (Light_Rule && dark.v >= kLevelBit) ? 0u : l.in[x];
    add_l = T8_N12_W23::Add(vl, l.shift);
    base_l = T8_N12_W23::Base(vl);
    noise_l = T8_N12_W23::Noise_Row(vl);
    w_l = &T8_N12_W23::Weights_For(vl);
  }
  template <Direction D>
  QV_STEP void Step(size_t j, uint32_t position) {
    int16_t* here_d = dark.p.error_line + j + 1;
    int16_t* here_l = l.error_line + j + 1;
    int16_t ad = Wrap16(dark.p.carry + dark.add + *here_d);
    int16_t al = Wrap16(l.carry + add_l + *here_l);
    const bool pass_d = ad > dark.base + dark.noise[position];
    const Two_Bit_Level level = Two_Bit_Decide(dark.v, pass_d);
    const bool dark_set = level.small | level.large;
    const bool fire_l = (!Light_Rule || !dark_set) & Fires(vl, al, base_l + noise_l[position]);
    ad = Take_Dot(ad, (dark.v != 0) & pass_d, kTwoBitDotUnit);
    al = Take_Dot(al, fire_l, kDotUnit);
    ad = Decay_If_Zero<Decays ? Zero_Input::Decay_31_32 : Zero_Input::Keep>(dark.v, ad);
    al = Decay_If_Zero<Decays ? Zero_Input::Decay_31_32 : Zero_Input::Keep>(vl, al);
    Set_Dot_If(dark.p.row, j, level.small);
    Set_Dot_If(dark.large_row, j, level.large);
    Set_Dot_If(l.row, j, fire_l);
    dark.p.carry = Split_Into<D>(ad, *dark.w, here_d);
    l.carry = Split_Into<D>(al, *w_l, here_l);
  }
  template <Direction D>
  QV_STEP void Fold(int s, int32_t x0, int32_t n) const {
    dark.template Fold<D>(s, x0, n);
    l.Fold<D>(s, x0, n);
  }
  QV_STEP void Finish() const {
    dark.Finish();
    l.Finish();
  }
};

// One dot per pixel against the 16 x 16 matrix row of the line; whole output
// bytes at a time where the range allows.
inline void Matrix_Plane(const uint8_t* in, uint8_t* row, const uint8_t* thresholds, int32_t x0, int32_t n) {
  int32_t x = x0;
  const int32_t end = x0 + n;
  for (; x < end && (x & 7) != 0; ++x) Set_Dot_If(row, static_cast<size_t>(x), in[x] > thresholds[x & 15]);
  for (; x + 8 <= end; x += 8) {
    const uint8_t* t = thresholds + (x & 15);
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte |= static_cast<unsigned>(in[x + b] > t[b]) << (7 - b);
    row[x >> 3] = static_cast<uint8_t>(byte);
  }
  for (; x < end; ++x) Set_Dot_If(row, static_cast<size_t>(x), in[x] > thresholds[x & 15]);
}

// Two dot sizes against the matrix: twice the remainder is compared, and a
// level bit of 1 lifts the result by one size (an amount of 0 never passes).
inline void Matrix_Two_Bit_Plane(const uint8_t* in, uint8_t* small_row, uint8_t* large_row,
                                 const uint8_t* thresholds, int32_t x0, int32_t n) {
  for (int32_t x = x0; x < x0 + n; ++x) {
    const unsigned v = in[x];
    const bool pass = 2 * (v & kRemainderMask) > thresholds[x & 15];
    const Two_Bit_Level level = Two_Bit_Decide(v, pass);
    Set_Dot_If(small_row, static_cast<size_t>(x), level.small);
    Set_Dot_If(large_row, static_cast<size_t>(x), level.large);
  }
}

// A kernel family K (a struct with `template <int S> static void Run(...)`)
// instantiated for the module's sub-dots per pixel, among the counts the
// table set can meet (each instance inlines whole walks, so only those are
// built); any other count takes the fallback (the reference form).
template <class K, int... Counts>
Halftone_Kernel Instance_For_Sub_Dots(int dots_per_pixel, Halftone_Kernel fallback) {
  Halftone_Kernel found = fallback;
  (void)((dots_per_pixel == Counts ? (found = &K::template Run<Counts>, true) : false) || ...);
  return found;
}

// The instance for the family's zero-amount rule, at the sub-dot counts given.
template <template <bool> class K, int... Counts>
Halftone_Kernel By_Family(const Halftone_Module& m, Halftone_Kernel fallback) {
  return m.Rules().zero_input_decay ? Instance_For_Sub_Dots<K<true>, Counts...>(m.Dots_Per_Pixel(), fallback)
                                    : Instance_For_Sub_Dots<K<false>, Counts...>(m.Dots_Per_Pixel(), fallback);
}

// Planes of the three- and four-plane scalar kernels: the colour planes C,
// M, Y at input planes 0, 1, 2 with the colour shift, black with the black
// shift.
template <class R, bool Decays>
Single_Plane<R, Decays> Colour_Plane(Halftone_Module& m, int p, const uint8_t* in, uint8_t* row) {
  const Plane_Slot slots[3] = {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y};
  return {Plane_Io(m, slots[p], in + static_cast<size_t>(p) * static_cast<size_t>(m.Width()), row,
                   m.Colour_Shift())};
}

template <bool Speed, bool Decays>
Two_Bit_Plane<Speed, Decays> Two_Bit_Colour_Plane(Halftone_Module& m, int p, const uint8_t* in, uint8_t* small_row,
                                                  uint8_t* large_row) {
  const Plane_Slot slots[3] = {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y};
  return {Plane_Io(m, slots[p], in + static_cast<size_t>(p) * static_cast<size_t>(m.Width()), small_row,
                   m.Colour_Shift()),
          large_row};
}

template <class R, bool Decays>
Single_Plane<R, Decays> Black_Plane(Halftone_Module& m, const uint8_t* black_in, uint8_t* row) {
  return {Plane_Io(m, Plane_Slot::K, black_in, row, m.Black_Shift())};
}

}  // namespace qv::imaging::colour

#undef QV_STEP
