#include "halftone/halftone_cmyk.h"

#include <type_traits>

#include "halftone/halftone_colour_kernels.h"
#include "halftone/halftone_colour_reference.h"
#include "halftone/halftone_colour_steps.h"
#include "halftone/halftone_kernel.h"
#include "halftone/halftone_plane_lanes.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging {
namespace {

using namespace colour;

constexpr size_t kPlainRows = 4;
constexpr size_t kTwoBitRows = 7;
constexpr size_t kTwoBitBlackRow = 6;
constexpr size_t kBlackPlane = 3;
const Plane_Slot kSlots[4] = {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y, Plane_Slot::K};

// Two-bit and kind-11 lines run one pass, by line parity alone.
Pass_Plan Parity_Passes(uint32_t line) { return Plan_Passes(line, false); }

template <bool Decays>
struct CMYK_Speed {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kPlainRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    auto cyan = Colour_Plane<Speed_Recipe, Decays>(m, 0, in, out);
    auto magenta = Colour_Plane<Speed_Recipe, Decays>(m, 1, in, out + rb);
    auto yellow = Colour_Plane<Speed_Recipe, Decays>(m, 2, in, out + 2 * rb);
    auto black = Black_Plane<Speed_Recipe, Decays>(m, in + kBlackPlane * w, out + 3 * rb);
    m.Noise_Position() = Diffuse<S>(Parity_Passes(line), x0, n, m.Noise_Position(), cyan, magenta, yellow, black);
  }
};

void CMYK_Matrix(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  const size_t rb = m.Row_Bytes();
  const size_t w = static_cast<size_t>(m.Width());
  Clear_Rows(out, kPlainRows, rb);
  const uint8_t* thresholds = m.Threshold_Matrix()[Matrix_Row(line)];
  for (size_t p = 0; p < kPlainRows; ++p) Matrix_Plane(in + p * w, out + p * rb, thresholds, x0, n);
}

void Fold_All(Halftone_Module& m, Pass_Plan plan, int32_t x0, int32_t n) {
  for (Plane_Slot s : kSlots) Fold_Only(m.Error_Line(s), plan, m.Dots_Per_Pixel(), x0, n);
}

void CMYK_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
  Fold_All(m, Plan_Passes(line, m.Two_Pass()), x0, n);
}

void CMYK_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kPlainRows, m.Row_Bytes());
}

template <bool Speed, bool Decays>
struct CMYK_Two_Bit {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kTwoBitRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    using Black = std::conditional_t<Speed, Speed_Recipe, T8_N12_W23>;
    auto cyan = Two_Bit_Colour_Plane<Speed, Decays>(m, 0, in, out, out + rb);
    auto magenta = Two_Bit_Colour_Plane<Speed, Decays>(m, 1, in, out + 2 * rb, out + 3 * rb);
    auto yellow = Two_Bit_Colour_Plane<Speed, Decays>(m, 2, in, out + 4 * rb, out + 5 * rb);
    auto black = Black_Plane<Black, Decays>(m, in + kBlackPlane * w, out + kTwoBitBlackRow * rb);
    m.Noise_Position() = Diffuse<S>(Parity_Passes(line), x0, n, m.Noise_Position(), cyan, magenta, yellow, black);
  }
};

void CMYK_Two_Bit_Matrix(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0,
                         int32_t n) {
  const size_t rb = m.Row_Bytes();
  const size_t w = static_cast<size_t>(m.Width());
  Clear_Rows(out, kTwoBitRows, rb);
  const uint8_t* thresholds = m.Threshold_Matrix()[Matrix_Row(line)];
  for (size_t p = 0; p < 3; ++p)
    Matrix_Two_Bit_Plane(in + p * w, out + 2 * p * rb, out + (2 * p + 1) * rb, thresholds, x0, n);
  Matrix_Plane(in + kBlackPlane * w, out + kTwoBitBlackRow * rb, thresholds, x0, n);
}

void CMYK_Two_Bit_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0,
                             int32_t n) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
  Fold_All(m, Parity_Passes(line), x0, n);
}

void CMYK_Two_Bit_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, kTwoBitRows, m.Row_Bytes());
}

// The quality rule with the four planes side by side in vector lanes, cyan
// and magenta joined in lanes 0 and 1.
template <class Colour, class Black, bool Decays>
struct CMYK_Quality_Lanes {
  static constexpr Zero_Input kZero = kZeroInput<Colour, Decays>;
  static_assert(kZero == kZeroInput<Black, Decays>, "one zero-amount rule for the lanes");

  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kPlainRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    const int cs = m.Colour_Shift();
    const lanes::Lane_Plane planes[4] = {
        lanes::Lane_Plane_Of<Colour>(m, Plane_Slot::C, in, out, cs),
        lanes::Lane_Plane_Of<Colour>(m, Plane_Slot::M, in + w, out + rb, cs),
        lanes::Lane_Plane_Of<Colour>(m, Plane_Slot::Y, in + 2 * w, out + 2 * rb, cs),
        lanes::Lane_Plane_Of<Black>(m, Plane_Slot::K, in + kBlackPlane * w, out + 3 * rb, m.Black_Shift())};
    lanes::Lane_Walk<4, S, kZero, lanes::Lane_Rule::Joint_Cyan_Magenta> walk(planes, m.Noise_Position());
    const Pass_Plan plan = Plan_Passes(line, m.Two_Pass());
    if (plan.left_to_right) walk.template Pass<Direction::Left_To_Right>(x0, n);
    if (plan.right_to_left) walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};

// Two dot sizes in C, M and Y (lanes 0..2) beside black's one, side by side.
template <bool Decays>
struct CMYK_Two_Bit_Lanes {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kTwoBitRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    const int cs = m.Colour_Shift();
    using lanes::Two_Bit_Lane_Plane_Of;
    const lanes::Lane_Plane planes[4] = {
        Two_Bit_Lane_Plane_Of(m, Plane_Slot::C, in, out, out + rb, cs),
        Two_Bit_Lane_Plane_Of(m, Plane_Slot::M, in + w, out + 2 * rb, out + 3 * rb, cs),
        Two_Bit_Lane_Plane_Of(m, Plane_Slot::Y, in + 2 * w, out + 4 * rb, out + 5 * rb, cs),
        lanes::Lane_Plane_Of<T8_N12_W23>(m, Plane_Slot::K, in + kBlackPlane * w, out + kTwoBitBlackRow * rb,
                                         m.Black_Shift())};
    constexpr Zero_Input kZero = Decays ? Zero_Input::Decay_31_32 : Zero_Input::Keep;
    static_assert(kZero == kZeroInput<T8_N12_W23, Decays>);
    lanes::Lane_Walk<4, S, kZero, lanes::Lane_Rule::Independent, 3> walk(planes, m.Noise_Position());
    if (Parity_Passes(line).left_to_right)
      walk.template Pass<Direction::Left_To_Right>(x0, n);
    else
      walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};

// Kind 11 as the four planes side by side in vector lanes; the page that
// most often comes here (CMYK, Normal, plain paper) spends its halftoning in it.
template <bool Decays>
struct CMYK_Mode_11_Lanes {
  template <int S>
  static void Run(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
    using R = T8_N12_W23;
    const size_t rb = m.Row_Bytes();
    Clear_Rows(out, kTwoBitRows, rb);
    const size_t w = static_cast<size_t>(m.Width());
    const int cs = m.Colour_Shift();
    const lanes::Lane_Plane planes[4] = {
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::C, in, out, cs),
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::M, in + w, out + 2 * rb, cs),
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::Y, in + 2 * w, out + 4 * rb, cs),
        lanes::Lane_Plane_Of<R>(m, Plane_Slot::K, in + kBlackPlane * w, out + kTwoBitBlackRow * rb, m.Black_Shift())};
    lanes::Lane_Walk<4, S, kZeroInput<R, Decays>> walk(planes, m.Noise_Position());
    if (Parity_Passes(line).left_to_right)
      walk.template Pass<Direction::Left_To_Right>(x0, n);
    else
      walk.template Pass<Direction::Right_To_Left>(x0, n);
    m.Noise_Position() = walk.Finish();
  }
};

// The lane form; tables the lanes cannot hold would take the reference (a
// test keeps them holdable).
template <class Colour, class Black>
struct Quality_Of {
  template <bool Decays>
  using Lanes = CMYK_Quality_Lanes<Colour, Black, Decays>;

  template <int... Counts>
  static Halftone_Kernel Select(const Halftone_Module& m) {
    if (!(lanes::Lanes_Serve<Colour>() && lanes::Lanes_Serve<Black>())) return &Halftone_CMYK_Reference;
    return By_Family<Lanes, Counts...>(m, &Halftone_CMYK_Reference);
  }
};
template <bool Decays>
using CMYK_Speed_Two_Bit = CMYK_Two_Bit<true, Decays>;

Halftone_Kernel Select_Plain(const Halftone_Module& m) {
  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return &CMYK_Matrix;
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
      return By_Family<CMYK_Speed, 1, 2, 4, 8>(m, &Halftone_CMYK_Reference);
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
      switch (m.Table_Set()) {
        // Sub-dots by kind: set 3 at kind 6, 5 at 1 and 3, 7 at 4 and 5, 8 at
        // 4, 5 and 7, 11 at 8 and 9.
        case 3: return Quality_Of<T8_N12_W23, T8_N12_W23>::Select<1>(m);
        case 5: return Quality_Of<T4_N7_W5, T2_N3_W56>::Select<1, 2>(m);
        case 7: return Quality_Of<T1_W8, T1_W8>::Select<2, 4>(m);
        case 8: return Quality_Of<T1_W8, T0_W89>::Select<1, 2, 4>(m);
        case 11: return Quality_Of<T9_W11_Triple, T11_W11K>::Select<4, 8>(m);
        default: return &CMYK_Folds_Only;
      }
    default:
      return &CMYK_No_Dots;
  }
}

Halftone_Kernel Select_Two_Bit(const Halftone_Module& m) {
  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return &CMYK_Two_Bit_Matrix;
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
      return By_Family<CMYK_Speed_Two_Bit, 1, 2>(m, &Halftone_CMYK_Two_Bit_Reference);
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
      if (m.Table_Set() == 2) {
        if (!lanes::Lanes_Serve<lanes::Two_Bit_Recipe>() || !lanes::Lanes_Serve<T8_N12_W23>())
          return &Halftone_CMYK_Two_Bit_Reference;
        return By_Family<CMYK_Two_Bit_Lanes, 1, 2>(m, &Halftone_CMYK_Two_Bit_Reference);
      }
      return &CMYK_Two_Bit_Folds_Only;
    default:
      return &CMYK_Two_Bit_No_Dots;
  }
}

// Setup leaves kind 11 with quality diffusion only.
Halftone_Kernel Select_Mode_11(const Halftone_Module& m) {
  if (m.Table_Set() != 3) return &CMYK_Two_Bit_Folds_Only;
  if (!lanes::Lanes_Serve<T8_N12_W23>()) return &Halftone_CMYK_Mode_11_Reference;
  return By_Family<CMYK_Mode_11_Lanes, 1>(m, &Halftone_CMYK_Mode_11_Reference);
}

}  // namespace

Halftone_Kernel CMYK_Planes::Fast_Plain(const Halftone_Module& m) { return Select_Plain(m); }
Halftone_Kernel CMYK_Planes::Fast_Two_Bit(const Halftone_Module& m) { return Select_Two_Bit(m); }
Halftone_Kernel CMYK_Planes::Fast_Mode_11(const Halftone_Module& m) { return Select_Mode_11(m); }

Halftone_Kernel CMYK_Planes::Reference(Halftone_Kernel_Variant v) {
  switch (v) {
    case Halftone_Kernel_Variant::Two_Bit: return &Halftone_CMYK_Two_Bit_Reference;
    case Halftone_Kernel_Variant::Mode_11: return &Halftone_CMYK_Mode_11_Reference;
    case Halftone_Kernel_Variant::Plain: break;
  }
  return &Halftone_CMYK_Reference;
}

// ---------------------------------------------------------------------------
// Reference forms: the four planes of each sub-dot together, in the order
// C, M, Y, K, every choice made where it applies.

namespace {

using reference::Plane_Ref;
using reference::Plane_Tables;
using reference::Sub_Dot;

bool Is_Matrix(Halftone_Algorithm a) {
  return a == Halftone_Algorithm::Bayer_Matrix_Algorithm || a == Halftone_Algorithm::Cluster_Matrix_Algorithm;
}

// Tables of the colour planes and of black by table set.
bool Plain_Tables(int table_set, Plane_Tables* colour, Plane_Tables* black) {
  switch (table_set) {
    case 3: *colour = reference::kTablesT8; *black = reference::kTablesT8; return true;
    case 5: *colour = reference::kTablesT4; *black = reference::kTablesT2; return true;
    case 7: *colour = reference::kTablesT1; *black = reference::kTablesT1; return true;
    case 8: *colour = reference::kTablesT1; *black = reference::kTablesT0; return true;
    case 11: *colour = reference::kTablesT9; *black = reference::kTablesT11; return true;
    default: return false;
  }
}

void Fold_Four(Halftone_Module& m, int32_t x0, int32_t n, bool left_to_right) {
  for (Plane_Slot s : kSlots) reference::Fold(m.Error_Line(s), m.Dots_Per_Pixel(), x0, n, left_to_right);
}

}  // namespace

void Halftone_CMYK_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t x0,
                             int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 4, R);
  const bool decays = m.Rules().zero_input_decay;
  Plane_Ref planes[4];
  for (int p = 0; p < 4; ++p)
    planes[p] = reference::Plane_Of(m, kSlots[p], output + p * R, p == 3 ? m.Black_Shift() : m.Colour_Shift());
  const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
  const bool odd = line % 2 == 1;

  if (Is_Matrix(m.Algorithm())) {
    const int r = static_cast<int>(line % 16);
    for (int32_t x = x0; x < x0 + n; ++x)
      for (int p = 0; p < 4; ++p)
        if (v(p, x) > m.Threshold_Matrix()[r][x % 16]) reference::Set_Bit(output + p * R, x);
    return;
  }
  if (m.Algorithm() == Halftone_Algorithm::Speed_Diffusion_Algorithm) {
    reference::Walk_Pass(S, x0, n, odd, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      for (int p = 0; p < 4; ++p) reference::Speed_Step(planes[p], v(p, x), decays, d);
    });
    Fold_Four(m, x0, n, odd);
    return;
  }
  if (m.Algorithm() != Halftone_Algorithm::Quality_Diffusion_Algorithm) return;
  Plane_Tables colour{}, black{};
  const bool has_tables = Plain_Tables(m.Table_Set(), &colour, &black);
  for (bool left_to_right : {true, false}) {
    if (!(left_to_right ? odd || m.Two_Pass() : !odd || m.Two_Pass())) continue;
    if (has_tables) {
      reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
        reference::Joint_Cyan_Magenta_Step(planes[0], planes[1], v(0, x), v(1, x), colour, decays, d);
        reference::Single_Step(planes[2], v(2, x), colour, decays, d);
        reference::Single_Step(planes[3], v(3, x), black, decays, d);
      });
    }
    Fold_Four(m, x0, n, left_to_right);
  }
}

void Halftone_CMYK_Two_Bit_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                                     int32_t x0, int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 7, R);
  uint8_t* const black_row = output + 6 * R;
  const auto v = [&](int p, int32_t x) { return static_cast<int>(input[p * W + x]); };
  const bool odd = line % 2 == 1;
  if (Is_Matrix(m.Algorithm())) {
    const int r = static_cast<int>(line % 16);
    for (int32_t x = x0; x < x0 + n; ++x) {
      const int entry = m.Threshold_Matrix()[r][x % 16];
      for (int p = 0; p < 3; ++p) {
        const int vp = v(p, x);
        if (2 * (vp % 128) > entry)
          reference::Set_Bit(output + (vp >= 128 ? 2 * p + 1 : 2 * p) * R, x);
        else if (vp >= 128)
          reference::Set_Bit(output + 2 * p * R, x);
      }
      if (v(3, x) > entry) reference::Set_Bit(black_row, x);
    }
    return;
  }
  const bool speed = m.Algorithm() == Halftone_Algorithm::Speed_Diffusion_Algorithm;
  if (!speed && m.Algorithm() != Halftone_Algorithm::Quality_Diffusion_Algorithm) return;
  if (speed || m.Table_Set() == 2) {
    const bool decays = m.Rules().zero_input_decay;
    Plane_Ref planes[3];
    for (int p = 0; p < 3; ++p) planes[p] = reference::Plane_Of(m, kSlots[p], output + 2 * p * R, m.Colour_Shift());
    const Plane_Ref k = reference::Plane_Of(m, Plane_Slot::K, black_row, m.Black_Shift());
    reference::Walk_Pass(S, x0, n, odd, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      for (int p = 0; p < 3; ++p) reference::Two_Bit_Step(planes[p], output + (2 * p + 1) * R, v(p, x), speed, decays, d);
      if (speed)
        reference::Speed_Step(k, v(3, x), decays, d);
      else
        reference::Single_Step(k, v(3, x), reference::kTablesT8, decays, d);
    });
  }
  Fold_Four(m, x0, n, odd);
}

void Halftone_CMYK_Mode_11_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                                     int32_t x0, int32_t n) {
  const int W = m.Width();
  const int S = m.Dots_Per_Pixel();
  const int32_t R = W / 8 * S;
  reference::Clear(output, 7, R);
  const bool left_to_right = line % 2 == 1;
  if (m.Table_Set() == 3) {
    const bool decays = m.Rules().zero_input_decay;
    Plane_Ref planes[4];
    for (int p = 0; p < 3; ++p) planes[p] = reference::Plane_Of(m, kSlots[p], output + 2 * p * R, m.Colour_Shift());
    planes[3] = reference::Plane_Of(m, Plane_Slot::K, output + 6 * R, m.Black_Shift());
    reference::Walk_Pass(S, x0, n, left_to_right, m.Noise_Position(), [&](int32_t x, const Sub_Dot& d) {
      for (int p = 0; p < 4; ++p) reference::Single_Step(planes[p], input[p * W + x], reference::kTablesT8, decays, d);
    });
  }
  Fold_Four(m, x0, n, left_to_right);
}

}  // namespace qv::imaging
