#include "halftone/halftone_six.h"

#include <algorithm>

#include "halftone/halftone_colour_kernels.h"
#include "halftone/halftone_colour_reference.h"
#include "halftone/halftone_colour_steps.h"
#include "halftone/halftone_kernel.h"
#include "halftone/halftone_plane_lanes.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging {
namespace {

using namespace colour;

// Input planes C, M, Y, K, c, m; the general kernel writes each pen's inks
// as three rows (C, M, Y, then c, m, K), the two-bit kernel C1 to Y2, c, m, K.
enum Input_Plane : size_t { In_C, In_M, In_Y, In_K, In_c, In_m };
constexpr size_t kPlainRows = 6;
enum Plain_Row : size_t { Row_C, Row_M, Row_Y, Row_c, Row_m, Row_K };
constexpr size_t kTwoBitRows = 9;
enum Two_Bit_Row : size_t { Row_C1, Row_C2, Row_M1, Row_M2, Row_Y1, Row_Y2, Row_2c, Row_2m, Row_2K };
const Plane_Slot kSlots[6] = {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y,
                              Plane_Slot::K, Plane_Slot::c, Plane_Slot::m};

bool Is_Diffusion(Halftone_Algorithm a) {
  return a == Halftone_Algorithm::Quality_Diffusion_Algorithm || a == Halftone_Algorithm::Speed_Diffusion_Algorithm;
}

// Pixel range of the general kernel: family A works on whole pairs of
// pixels, so an odd start moves down and an odd end moves up. The end stays
// within the whole bytes of the rows (the dispatcher's limit, which is even).
struct Pixel_Range {
  int32_t x0;
  int32_t n;
};
Pixel_Range Pair_Range(const Halftone_Module& m, int32_t x0, int32_t n) {
  if (!m.Rules().pair_columns || n <= 0) return {x0, n};
  const int32_t start = x0 - (x0 & 1);
  int32_t count = n + (x0 & 1);
  count += count & 1;
  const int32_t limit = m.Width() / 8 * 8;
  return {start, std::min(count, limit - start)};
}

void Fold_Six(Halftone_Module& m, Pass_Plan plan, int32_t x0, int32_t n) {
  for (Plane_Slot s : kSlots) Fold_Only(m.Error_Line(s), plan, m.Dots_Per_Pixel(), x0, n);
}

// The six planes side by side in vector lanes (C, M, Y, K, c, m), the light
// inks in the lanes four above their dark inks.
template <class Colour, class Black, bool Decays, bool Light_Rule>
struct Six_Diffusion_Lanes {
  static constexpr Zero_Input kZero = kZeroInput<Colour, Decays>;
  static_assert(kZero == kZeroInput<Black, Decays>, "one zero-amount rule for the lanes");

  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t first,
                  int32_t count) {
    const size_t rb = m.Row_Bytes();
    const size_t w = static_cast<size_t>(m.Width());
    Clear_Rows(out, kPlainRows, rb);
    const auto [x0, n] = Pair_Range(m, first, count);
    const Pass_Plan plan = Plan_Passes(line, m.Two_Pass());
    const int cs = m.Colour_Shift();
    const int bs = m.Black_Shift();
    using lanes::Lane_Plane_Of;
    const lanes::Lane_Plane planes[6] = {
        Lane_Plane_Of<Colour>(m, Plane_Slot::C, in + In_C * w, out + Row_C * rb, cs),
        Lane_Plane_Of<Colour>(m, Plane_Slot::M, in + In_M * w, out + Row_M * rb, cs),
        Lane_Plane_Of<Colour>(m, Plane_Slot::Y, in + In_Y * w, out + Row_Y * rb, cs),
        Lane_Plane_Of<Black>(m, Plane_Slot::K, in + In_K * w, out + Row_K * rb, bs),
        Lane_Plane_Of<Black>(m, Plane_Slot::c, in + In_c * w, out + Row_c * rb, bs),
        Lane_Plane_Of<Black>(m, Plane_Slot::m, in + In_m * w, out + Row_m * rb, bs)};
    constexpr auto kRule = Light_Rule ? lanes::Lane_Rule::Light_Inks : lanes::Lane_Rule::Independent;
    lanes::Lane_Walk<6, S, kZero, kRule> walk(planes, m.Noise_Position());
    if (plan.left_to_right) walk.template Pass<Direction::Left_To_Right>(x0, n);
    if (plan.right_to_left) walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};

void Six_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t first, int32_t count) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
  const auto [x0, n] = Pair_Range(m, first, count);
  Fold_Six(m, Plan_Passes(line, m.Two_Pass()), x0, n);
}

void Six_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
}

template <bool Decays, bool Light_Rule>
struct Six_Two_Bit {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    const size_t w = static_cast<size_t>(m.Width());
    Clear_Rows(out, kTwoBitRows, rb);
    const Pass_Plan plan = Plan_Passes(line, false);
    const int cs = m.Colour_Shift();
    const int bs = m.Black_Shift();
    const uint32_t start = m.Noise_Position();
    using Pair = Two_Bit_Dark_Light_Pair<Decays, Light_Rule>;
    using Dark = Two_Bit_Plane<false, Decays>;
    Pair cyan{Dark{Plane_Io(m, Plane_Slot::C, in + In_C * w, out + Row_C1 * rb, cs), out + Row_C2 * rb},
              Plane_Io(m, Plane_Slot::c, in + In_c * w, out + Row_2c * rb, bs)};
    Pair magenta{Dark{Plane_Io(m, Plane_Slot::M, in + In_M * w, out + Row_M1 * rb, cs), out + Row_M2 * rb},
                 Plane_Io(m, Plane_Slot::m, in + In_m * w, out + Row_2m * rb, bs)};
    Dark yellow{Plane_Io(m, Plane_Slot::Y, in + In_Y * w, out + Row_Y1 * rb, cs), out + Row_Y2 * rb};
    Single_Plane<T8_N12_W23, Decays> black{Plane_Io(m, Plane_Slot::K, in + In_K * w, out + Row_2K * rb, bs)};
    m.Noise_Position() = Diffuse<S>(plan, x0, n, start, cyan, magenta, yellow, black);
  }
};

void Six_Two_Bit_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0,
                            int32_t n) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
  Fold_Six(m, Plan_Passes(line, false), x0, n);
}

void Six_Two_Bit_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
}

// The instance for the family (zero-amount decay and light-ink rule go
// together: both or neither), at the sub-dot counts given; a mixed rule set
// takes the reference.
template <template <bool, bool> class K, int... Counts>
Halftone_Kernel By_Family(const Halftone_Module& m, Halftone_Kernel fallback) {
  const Halftone_Rules& r = m.Rules();
  const int s = m.Dots_Per_Pixel();
  if (r.zero_input_decay && r.light_ink_rule) return Instance_For_Sub_Dots<K<true, true>, Counts...>(s, fallback);
  if (!r.zero_input_decay && !r.light_ink_rule) return Instance_For_Sub_Dots<K<false, false>, Counts...>(s, fallback);
  return fallback;
}

// The lane form; tables the lanes cannot hold would take the reference (a
// test keeps them holdable).
template <class Colour, class Black>
struct Six_Diffusion_Of {
  template <bool Decays, bool Light_Rule>
  using Lanes = Six_Diffusion_Lanes<Colour, Black, Decays, Light_Rule>;

  template <int... Counts>
  static Halftone_Kernel Select(const Halftone_Module& m) {
    if (!(lanes::Lanes_Serve<Colour>() && lanes::Lanes_Serve<Black>())) return &Halftone_CMYKcm_Reference;
    return By_Family<Lanes, Counts...>(m, &Halftone_CMYKcm_Reference);
  }
};

Halftone_Kernel Select_Plain(const Halftone_Module& m) {
  if (!Is_Diffusion(m.Algorithm())) return &Six_No_Dots;
  switch (m.Table_Set()) {
    // Sub-dots by kind: set 3 at kind 6, 5 at 1 and 3, 8 at 4, 5 and 7, 10 at 8 and 9.
    case 3: return Six_Diffusion_Of<T8_N12_W23, T8_N12_W23>::Select<1>(m);
    case 5: return Six_Diffusion_Of<T4_N7_W5, T2_N3_W56>::Select<1, 2>(m);
    case 8: return Six_Diffusion_Of<T1_W8, T0_W89>::Select<1, 2, 4>(m);
    case 10: return Six_Diffusion_Of<T10_W10C, T11_W11K>::Select<4, 8>(m);
    default: return &Six_Folds_Only;
  }
}

Halftone_Kernel Select_Two_Bit(const Halftone_Module& m) {
  if (!Is_Diffusion(m.Algorithm())) return &Six_Two_Bit_No_Dots;
  if (m.Table_Set() != 2) return &Six_Two_Bit_Folds_Only;
  return By_Family<Six_Two_Bit, 1, 2>(m, &Halftone_CMYKcm_Two_Bit_Reference);
}

}  // namespace

Halftone_Kernel CMYKcm_Planes::Fast_Plain(const Halftone_Module& m) { return Select_Plain(m); }
Halftone_Kernel CMYKcm_Planes::Fast_Two_Bit(const Halftone_Module& m) { return Select_Two_Bit(m); }

Halftone_Kernel CMYKcm_Planes::Reference(Halftone_Kernel_Variant v) {
  switch (v) {
    case Halftone_Kernel_Variant::Two_Bit: return &Halftone_CMYKcm_Two_Bit_Reference;
    case Halftone_Kernel_Variant::Mode_11: return nullptr;
    case Halftone_Kernel_Variant::Plain: break;
  }
  return &Halftone_CMYKcm_Reference;
}

// ---------------------------------------------------------------------------
// Reference forms: the six planes of each sub-dot together, decided in the
// order C, c, M, m, Y, K, every choice made where it applies.

namespace {

using reference::Plane_Ref;
using reference::Plane_Tables;
using reference::Sub_Dot;

bool Group_Tables(int table_set, Plane_Tables* colour, Plane_Tables* black) {
  switch (table_set) {
    case 3: *colour = reference::kTablesT8; *black = reference::kTablesT8; return true;
    case 5: *colour = reference::kTablesT4; *black = reference::kTablesT2; return true;
    case 8: *colour = reference::kTablesT1; *black = reference::kTablesT0; return true;
    case 10: *colour = reference::kTablesT10; *black = reference::kTablesT11; return true;
    default: return false;
  }
}

void Fold_Six_Reference(Halftone_Module& m, int32_t x0, int32_t n, bool left_to_right) {
  for (Plane_Slot s : kSlots) reference::Fold(m.Error_Line(s), m.Dots_Per_Pixel(), x0, n, left_to_right);
}

}  // namespace

void Halftone_CMYKcm_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                               int32_t first, int32_t count) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 6, R);
  if (!Is_Diffusion(m.Algorithm())) return;
  int32_t x0 = first;
  int32_t n = count;
  if (m.Rules().pair_columns && n > 0) {
    x0 = first - first % 2;
    n = count + first % 2;
    if (n % 2 == 1) n += 1;
    if (x0 + n > W / 8 * 8) n = W / 8 * 8 - x0;
  }
  const bool decays = m.Rules().zero_input_decay;
  const bool light_rule = m.Rules().light_ink_rule;
  const int cs = m.Colour_Shift();
  const int bs = m.Black_Shift();
  const Plane_Ref C = reference::Plane_Of(m, Plane_Slot::C, output + 0 * R, cs);
  const Plane_Ref M = reference::Plane_Of(m, Plane_Slot::M, output + 1 * R, cs);
  const Plane_Ref Y = reference::Plane_Of(m, Plane_Slot::Y, output + 2 * R, cs);
  const Plane_Ref c = reference::Plane_Of(m, Plane_Slot::c, output + 3 * R, bs);
  const Plane_Ref mm = reference::Plane_Of(m, Plane_Slot::m, output + 4 * R, bs);
  const Plane_Ref K = reference::Plane_Of(m, Plane_Slot::K, output + 5 * R, bs);
  const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
  Plane_Tables colour{}, black{};
  const bool has_tables = Group_Tables(m.Table_Set(), &colour, &black);
  const bool odd = line % 2 == 1;
  for (bool left_to_right : {true, false}) {
    if (!(left_to_right ? odd || m.Two_Pass() : !odd || m.Two_Pass())) continue;
    if (has_tables) {
      reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
        const bool cyan = reference::Single_Step(C, v(0, x), colour, decays, d);
        reference::Single_Step(c, v(4, x), black, decays, d, !light_rule || !cyan);
        const bool magenta = reference::Single_Step(M, v(1, x), colour, decays, d);
        reference::Single_Step(mm, v(5, x), black, decays, d, !light_rule || !magenta);
        reference::Single_Step(Y, v(2, x), colour, decays, d);
        reference::Single_Step(K, v(3, x), black, decays, d);
      });
    }
    Fold_Six_Reference(m, x0, n, left_to_right);
  }
}

void Halftone_CMYKcm_Two_Bit_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                                       int32_t x0, int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 9, R);
  if (!Is_Diffusion(m.Algorithm())) return;
  const bool left_to_right = line % 2 == 1;
  if (m.Table_Set() == 2) {
    const bool decays = m.Rules().zero_input_decay;
    const bool light_rule = m.Rules().light_ink_rule;
    const int cs = m.Colour_Shift();
    const int bs = m.Black_Shift();
    const Plane_Ref C = reference::Plane_Of(m, Plane_Slot::C, output + 0 * R, cs);
    const Plane_Ref M = reference::Plane_Of(m, Plane_Slot::M, output + 2 * R, cs);
    const Plane_Ref Y = reference::Plane_Of(m, Plane_Slot::Y, output + 4 * R, cs);
    const Plane_Ref c = reference::Plane_Of(m, Plane_Slot::c, output + 6 * R, bs);
    const Plane_Ref mm = reference::Plane_Of(m, Plane_Slot::m, output + 7 * R, bs);
    const Plane_Ref K = reference::Plane_Of(m, Plane_Slot::K, output + 8 * R, bs);
    const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
    reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      const int vC = v(0, x);
      const int vM = v(1, x);
      // Under a dark amount of 128 or more the light ink counts as 0.
      const int light_c = light_rule && vC >= 128 ? 0 : v(4, x);
      const int light_m = light_rule && vM >= 128 ? 0 : v(5, x);
      const bool cyan = reference::Two_Bit_Step(C, output + 1 * R, vC, false, decays, d);
      reference::Single_Step(c, light_c, reference::kTablesT8, decays, d, !light_rule || (vC < 128 && !cyan));
      const bool magenta = reference::Two_Bit_Step(M, output + 3 * R, vM, false, decays, d);
      reference::Single_Step(mm, light_m, reference::kTablesT8, decays, d, !light_rule || (vM < 128 && !magenta));
      reference::Two_Bit_Step(Y, output + 5 * R, v(2, x), false, decays, d);
      reference::Single_Step(K, v(3, x), reference::kTablesT8, decays, d);
    });
  }
  Fold_Six_Reference(m, x0, n, left_to_right);
}

}  // namespace qv::imaging
