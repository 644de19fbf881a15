#include "halftone/halftone_cmy.h"

#include <cassert>

#include "halftone/halftone_colour_kernels.h"
#include "halftone/halftone_colour_reference.h"
#include "halftone/halftone_colour_steps.h"
#include "halftone/halftone_kernel.h"
#include "halftone/halftone_plane_lanes.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging {
namespace {

using namespace colour;

constexpr size_t kPlainRows = 3;
constexpr size_t kTwoBitRows = 6;
const Plane_Slot kColourSlots[3] = {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y};

// Two-bit and kind-11 lines run one pass, by line parity alone.
Pass_Plan Parity_Passes(uint32_t line) { return Plan_Passes(line, false); }

template <bool Decays>
struct CMY_Speed {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kPlainRows, rb);
    auto cyan = Colour_Plane<Speed_Recipe, Decays>(m, 0, in, out);
    auto magenta = Colour_Plane<Speed_Recipe, Decays>(m, 1, in, out + rb);
    auto yellow = Colour_Plane<Speed_Recipe, Decays>(m, 2, in, out + 2 * rb);
    m.Noise_Position() = Diffuse<S>(Parity_Passes(line), x0, n, m.Noise_Position(), cyan, magenta, yellow);
  }
};

void CMY_Matrix(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  const size_t rb = m.Row_Bytes();
  const size_t w = static_cast<size_t>(m.Width());
  Clear_Rows(out, kPlainRows, rb);
  const uint8_t* thresholds = m.Threshold_Matrix()[Matrix_Row(line)];
  for (size_t p = 0; p < kPlainRows; ++p) Matrix_Plane(in + p * w, out + p * rb, thresholds, x0, n);
}

void CMY_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
  for (Plane_Slot s : kColourSlots)
    Fold_Only(m.Error_Line(s), Plan_Passes(line, m.Two_Pass()), m.Dots_Per_Pixel(), x0, n);
}

void CMY_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
}

template <bool Speed, bool Decays>
struct CMY_Two_Bit {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kTwoBitRows, rb);
    auto cyan = Two_Bit_Colour_Plane<Speed, Decays>(m, 0, in, out, out + rb);
    auto magenta = Two_Bit_Colour_Plane<Speed, Decays>(m, 1, in, out + 2 * rb, out + 3 * rb);
    auto yellow = Two_Bit_Colour_Plane<Speed, Decays>(m, 2, in, out + 4 * rb, out + 5 * rb);
    m.Noise_Position() = Diffuse<S>(Parity_Passes(line), x0, n, m.Noise_Position(), cyan, magenta, yellow);
  }
};

void CMY_Two_Bit_Matrix(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0,
                        int32_t n) {
  const size_t rb = m.Row_Bytes();
  const size_t w = static_cast<size_t>(m.Width());
  Clear_Rows(out, kTwoBitRows, rb);
  const uint8_t* thresholds = m.Threshold_Matrix()[Matrix_Row(line)];
  for (size_t p = 0; p < 3; ++p)
    Matrix_Two_Bit_Plane(in + p * w, out + 2 * p * rb, out + (2 * p + 1) * rb, thresholds, x0, n);
}

void CMY_Two_Bit_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0,
                            int32_t n) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
  for (Plane_Slot s : kColourSlots) Fold_Only(m.Error_Line(s), Parity_Passes(line), m.Dots_Per_Pixel(), x0, n);
}

void CMY_Two_Bit_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
}

// The three planes side by side in vector lanes: the quality rule with cyan
// and magenta joined, or kind 11's independent planes.
template <class R, bool Decays, lanes::Lane_Rule Rule, size_t Rows, size_t Row_Step, bool By_Parity>
struct CMY_Lanes {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, Rows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    const int cs = m.Colour_Shift();
    const lanes::Lane_Plane planes[3] = {
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::C, in, out, cs),
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::M, in + w, out + Row_Step * rb, cs),
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::Y, in + 2 * w, out + 2 * Row_Step * rb, cs)};
    lanes::Lane_Walk<3, S, kZeroInput<R, Decays>, Rule> walk(planes, m.Noise_Position());
    const Pass_Plan plan = By_Parity ? Parity_Passes(line) : Plan_Passes(line, m.Two_Pass());
    if (plan.left_to_right) walk.template Pass<Direction::Left_To_Right>(x0, n);
    if (plan.right_to_left) walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};
// Two dot sizes in all three planes.
template <bool Decays>
struct CMY_Two_Bit_Lanes {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kTwoBitRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    const int cs = m.Colour_Shift();
    using lanes::Two_Bit_Lane_Plane_Of;
    const lanes::Lane_Plane planes[3] = {Two_Bit_Lane_Plane_Of(m, Plane_Slot::C, in, out, out + rb, cs),
                                         Two_Bit_Lane_Plane_Of(m, Plane_Slot::M, in + w, out + 2 * rb, out + 3 * rb, cs),
                                         Two_Bit_Lane_Plane_Of(m, Plane_Slot::Y, in + 2 * w, out + 4 * rb, out + 5 * rb, cs)};
    constexpr Zero_Input kZero = Decays ? Zero_Input::Decay_31_32 : Zero_Input::Keep;
    lanes::Lane_Walk<3, S, kZero, lanes::Lane_Rule::Independent, 3> walk(planes, m.Noise_Position());
    if (Parity_Passes(line).left_to_right)
      walk.template Pass<Direction::Left_To_Right>(x0, n);
    else
      walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};

template <class R, bool Decays>
using CMY_Quality_Lanes = CMY_Lanes<R, Decays, lanes::Lane_Rule::Joint_Cyan_Magenta, kPlainRows, 1, false>;
template <bool Decays>
using CMY_Mode_11_Lanes = CMY_Lanes<T8_N12_W23, Decays, lanes::Lane_Rule::Independent, kTwoBitRows, 2, true>;

// The lane form; tables the lanes cannot hold would take the reference (a
// test keeps them holdable).
template <class R>
struct Quality_Of {
  template <bool Decays>
  using Lanes = CMY_Quality_Lanes<R, Decays>;

  template <int... Counts>
  static Halftone_Kernel Select(const Halftone_Module& m) {
    if (!lanes::Lanes_Serve<R>()) return &Halftone_CMY_Reference;
    return By_Family<Lanes, Counts...>(m, &Halftone_CMY_Reference);
  }
};
template <bool Decays>
using CMY_Speed_Two_Bit = CMY_Two_Bit<true, Decays>;

Halftone_Kernel Select_Plain(const Halftone_Module& m) {
  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return &CMY_Matrix;
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
      return By_Family<CMY_Speed, 1, 2, 4, 8>(m, &Halftone_CMY_Reference);
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
      switch (m.Table_Set()) {
        // Sub-dots by kind: set 3 at kinds 6 and 11, 5 at 1 and 3, 8 at 4, 5
        // and 7, 11 at 8 and 9.
        case 3: return Quality_Of<T8_N12_W23>::Select<1>(m);
        case 5: return Quality_Of<T4_N7_W5>::Select<1, 2>(m);
        case 8: return Quality_Of<T1_W8>::Select<1, 2, 4>(m);
        case 11: return Quality_Of<T9_W11_Triple>::Select<4, 8>(m);
        default: return &CMY_Folds_Only;
      }
    default:
      return &CMY_No_Dots;
  }
}

Halftone_Kernel Select_Two_Bit(const Halftone_Module& m) {
  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return &CMY_Two_Bit_Matrix;
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
      return By_Family<CMY_Speed_Two_Bit, 1, 2>(m, &Halftone_CMY_Two_Bit_Reference);
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
      if (m.Table_Set() == 1 || m.Table_Set() == 2) {
        if (!lanes::Lanes_Serve<lanes::Two_Bit_Recipe>()) return &Halftone_CMY_Two_Bit_Reference;
        return By_Family<CMY_Two_Bit_Lanes, 1, 2>(m, &Halftone_CMY_Two_Bit_Reference);
      }
      return &CMY_Two_Bit_Folds_Only;
    default:
      return &CMY_Two_Bit_No_Dots;
  }
}

void CMY_Mode_11_Folds_Only(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0,
                            int32_t n) {
  CMY_Two_Bit_Folds_Only(m, in, out, line, x0, n);
}

// Setup leaves kind 11 with quality diffusion only.
Halftone_Kernel Select_Mode_11(const Halftone_Module& m) {
  if (m.Table_Set() != 3) return &CMY_Mode_11_Folds_Only;
  if (!lanes::Lanes_Serve<T8_N12_W23>()) return &Halftone_CMY_Mode_11_Reference;
  return By_Family<CMY_Mode_11_Lanes, 1>(m, &Halftone_CMY_Mode_11_Reference);
}

}  // namespace

Halftone_Kernel CMY_Planes::Fast_Plain(const Halftone_Module& m) { return Select_Plain(m); }
Halftone_Kernel CMY_Planes::Fast_Two_Bit(const Halftone_Module& m) { return Select_Two_Bit(m); }
Halftone_Kernel CMY_Planes::Fast_Mode_11(const Halftone_Module& m) { return Select_Mode_11(m); }

Halftone_Kernel CMY_Planes::Reference(Halftone_Kernel_Variant v) {
  switch (v) {
    case Halftone_Kernel_Variant::Two_Bit: return &Halftone_CMY_Two_Bit_Reference;
    case Halftone_Kernel_Variant::Mode_11: return &Halftone_CMY_Mode_11_Reference;
    case Halftone_Kernel_Variant::Plain: break;
  }
  return &Halftone_CMY_Reference;
}

// ---------------------------------------------------------------------------
// Reference forms: the three planes of each sub-dot together, in the order
// C, M, Y, every choice made where it applies.

namespace {

using reference::Plane_Ref;
using reference::Sub_Dot;

bool Is_Matrix(Halftone_Algorithm a) {
  return a == Halftone_Algorithm::Bayer_Matrix_Algorithm || a == Halftone_Algorithm::Cluster_Matrix_Algorithm;
}

bool Plain_Tables(int table_set, reference::Plane_Tables* t) {
  switch (table_set) {
    case 3: *t = reference::kTablesT8; return true;
    case 5: *t = reference::kTablesT4; return true;
    case 8: *t = reference::kTablesT1; return true;
    case 11: *t = reference::kTablesT9; return true;
    default: return false;
  }
}

void Fold_Colour(Halftone_Module& m, int32_t x0, int32_t n, bool left_to_right) {
  for (Plane_Slot s : kColourSlots) reference::Fold(m.Error_Line(s), m.Dots_Per_Pixel(), x0, n, left_to_right);
}

}  // namespace

void Halftone_CMY_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t x0,
                            int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 3, R);
  const int cs = m.Colour_Shift();
  const bool decays = m.Rules().zero_input_decay;
  const Plane_Ref c = reference::Plane_Of(m, Plane_Slot::C, output, cs);
  const Plane_Ref mg = reference::Plane_Of(m, Plane_Slot::M, output + R, cs);
  const Plane_Ref y = reference::Plane_Of(m, Plane_Slot::Y, output + 2 * R, cs);
  const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
  const bool odd = line % 2 == 1;

  if (Is_Matrix(m.Algorithm())) {
    const int r = static_cast<int>(line % 16);
    for (int32_t x = x0; x < x0 + n; ++x)
      for (int p = 0; p < 3; ++p)
        if (v(p, x) > m.Threshold_Matrix()[r][x % 16]) reference::Set_Bit(output + p * R, x);
    return;
  }
  if (m.Algorithm() == Halftone_Algorithm::Speed_Diffusion_Algorithm) {
    reference::Walk_Pass(S, x0, n, odd, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      reference::Speed_Step(c, v(0, x), decays, d);
      reference::Speed_Step(mg, v(1, x), decays, d);
      reference::Speed_Step(y, v(2, x), decays, d);
    });
    Fold_Colour(m, x0, n, odd);
    return;
  }
  if (m.Algorithm() != Halftone_Algorithm::Quality_Diffusion_Algorithm) return;
  reference::Plane_Tables t{};
  const bool has_tables = Plain_Tables(m.Table_Set(), &t);
  for (bool left_to_right : {true, false}) {
    if (!(left_to_right ? odd || m.Two_Pass() : !odd || m.Two_Pass())) continue;
    if (has_tables) {
      reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
        reference::Joint_Cyan_Magenta_Step(c, mg, v(0, x), v(1, x), t, decays, d);
        reference::Single_Step(y, v(2, x), t, decays, d);
      });
    }
    Fold_Colour(m, x0, n, left_to_right);
  }
}

void Halftone_CMY_Two_Bit_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t x0, int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 6, R);
  const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
  const bool odd = line % 2 == 1;
  if (Is_Matrix(m.Algorithm())) {
    const int r = static_cast<int>(line % 16);
    for (int32_t x = x0; x < x0 + n; ++x) {
      for (int p = 0; p < 3; ++p) {
        const int vp = v(p, x);
        if (2 * (vp % 128) > m.Threshold_Matrix()[r][x % 16])
          reference::Set_Bit(output + (vp >= 128 ? 2 * p + 1 : 2 * p) * R, x);
        else if (vp >= 128)
          reference::Set_Bit(output + 2 * p * R, x);
      }
    }
    return;
  }
  const bool speed = m.Algorithm() == Halftone_Algorithm::Speed_Diffusion_Algorithm;
  if (!speed && m.Algorithm() != Halftone_Algorithm::Quality_Diffusion_Algorithm) return;
  if (speed || m.Table_Set() == 1 || m.Table_Set() == 2) {
    const bool decays = m.Rules().zero_input_decay;
    Plane_Ref planes[3];
    for (int p = 0; p < 3; ++p) planes[p] = reference::Plane_Of(m, kColourSlots[p], output + 2 * p * R, m.Colour_Shift());
    reference::Walk_Pass(S, x0, n, odd, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      for (int p = 0; p < 3; ++p) reference::Two_Bit_Step(planes[p], output + (2 * p + 1) * R, v(p, x), speed, decays, d);
    });
  }
  Fold_Colour(m, x0, n, odd);
}

void Halftone_CMY_Mode_11_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t x0, int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 6, R);
  const bool left_to_right = line % 2 == 1;
  if (m.Table_Set() == 3) {
    const bool decays = m.Rules().zero_input_decay;
    Plane_Ref planes[3];
    for (int p = 0; p < 3; ++p) planes[p] = reference::Plane_Of(m, kColourSlots[p], output + 2 * p * R, m.Colour_Shift());
    reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      for (int p = 0; p < 3; ++p) reference::Single_Step(planes[p], input[p * W + x], reference::kTablesT8, decays, d);
    });
  }
  Fold_Colour(m, x0, n, left_to_right);
}

}  // namespace qv::imaging
