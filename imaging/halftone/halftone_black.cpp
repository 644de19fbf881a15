#include "halftone/halftone_black.h"

#include <cassert>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging {
namespace {

constexpr uint32_t kNoiseMask = kNoiseColumns - 1;

// The tables a quality-diffusion table set reads. Sets 2 and 3 share theirs.
struct Set_2_3 {
  static const int32_t* Threshold() { return Threshold_Table_8; }
  static const int32_t* Noise_Class() { return Noise_Class_Table_12; }
  static const Error_Weights* Weights() { return Weight_Table_W23; }
  static constexpr Zero_Input kDecay = Zero_Input::Decay_31_32;
  static constexpr bool kBranchlessDot = true;
};
struct Set_5 {
  static const int32_t* Threshold() { return Threshold_Table_2; }
  static const int32_t* Noise_Class() { return Noise_Class_Table_3; }
  static const Error_Weights* Weights() { return Weight_Table_W56; }
  static constexpr Zero_Input kDecay = Zero_Input::Decay_Half;
  static constexpr bool kBranchlessDot = false;
};
struct Set_8 {
  static const int32_t* Threshold() { return Threshold_Table_0; }
  static const int32_t* Noise_Class() { return nullptr; }  // always noise row 0
  static const Error_Weights* Weights() { return Weight_Table_W89; }
  static constexpr Zero_Input kDecay = Zero_Input::Decay_Half;
  static constexpr bool kBranchlessDot = false;
};

// Takes a dot's worth from the carry. Where dots fall about as often as not
// (the shift-4 table sets) a mispredicted branch costs more than the longer
// dependency of the masked form; elsewhere the plain form measures faster.
template <bool Branchless>
inline int16_t Take_Dot(int16_t a, bool fire) {
  if constexpr (Branchless) return Wrap16(a - (kDotUnit & -static_cast<int>(fire)));
  else return fire ? Wrap16(a - kDotUnit) : a;
}

template <Direction D>
constexpr int kStep = D == Direction::Left_To_Right ? 1 : -1;

// Pixel x of the k-th step of a pass over [x0, x0 + n).
template <Direction D>
inline int32_t Pixel_At(int32_t x0, int32_t n, int32_t k) {
  return D == Direction::Left_To_Right ? x0 + k : x0 + n - 1 - k;
}

// First sub-dot of pixel x in the pass direction.
template <Direction D, int S>
inline size_t First_Sub_Dot(int32_t x) {
  return static_cast<size_t>(S) * static_cast<size_t>(x) + (D == Direction::Left_To_Right ? 0 : S - 1);
}

// One quality-diffusion pass of one plane. Per pixel everything that
// depends on v alone is looked up once; per sub-dot the work is the carry
// update, one compare against noise + threshold and the weighted split.
template <Direction D, class Set, Zero_Input Z, int S>
void Quality_Pass(const uint8_t* in, uint8_t* row, int16_t* error_line, int16_t& carry_io, uint32_t& position_io,
                  int shift, int32_t x0, int32_t n) {
  const int32_t* threshold = Set::Threshold();
  const int32_t* noise_class = Set::Noise_Class();
  const Error_Weights* weights = Set::Weights();
  int16_t carry = carry_io;
  uint32_t position = position_io;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = Pixel_At<D>(x0, n, k);
    const unsigned v = in[x];
    const Error_Weights& w = weights[v];
    size_t j = First_Sub_Dot<D, S>(x);
    if (v == 0) {
      for (int i = 0; i < S; ++i, j += kStep<D>) {
        int16_t* here = error_line + j + 1;
        const int16_t a = Apply_Zero_Input<Z>(Wrap16(carry + *here));
        carry = Distribute<D>(a, w, here);
      }
      position = (position + S) & kNoiseMask;
      continue;
    }
    const int add = static_cast<int>(v) << shift;
    const int32_t base = threshold[v];
    const int32_t* noise = Noise_Table[noise_class ? noise_class[v] : 0];
    for (int i = 0; i < S; ++i, j += kStep<D>) {
      int16_t* here = error_line + j + 1;
      int16_t a = Wrap16(carry + add + *here);
      const bool fire = a > noise[position] + base;
      a = Take_Dot<Set::kBranchlessDot>(a, fire);
      Set_Dot_If(row, j, fire);
      carry = Distribute<D>(a, w, here);
      position = (position + 1) & kNoiseMask;
    }
  }
  carry_io = carry;
  position_io = position;
}

// One speed-diffusion pass: threshold 0, a quarter down and a quarter behind.
template <Direction D, Zero_Input Z, int S>
void Speed_Pass(const uint8_t* in, uint8_t* row, int16_t* error_line, int16_t& carry_io, int shift, int32_t x0,
                int32_t n) {
  int16_t carry = carry_io;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = Pixel_At<D>(x0, n, k);
    const unsigned v = in[x];
    const int add = static_cast<int>(v) << shift;
    size_t j = First_Sub_Dot<D, S>(x);
    for (int i = 0; i < S; ++i, j += kStep<D>) {
      int16_t* here = error_line + j + 1;
      int16_t a = Wrap16(carry + add + *here);
      if (v == 0) {
        a = Apply_Zero_Input<Z>(a);
      } else {
        const bool fire = a > 0;
        a = Take_Dot<false>(a, fire);
        Set_Dot_If(row, j, fire);
      }
      const int16_t q = static_cast<int16_t>(a >> 2);
      *here = q;
      here[Behind_Offset<D>] = Wrap16(here[Behind_Offset<D>] + q);
      carry = Wrap16(a - 2 * q);
    }
  }
  carry_io = carry;
}

template <class Set, Zero_Input Z, int S>
void Black_Quality(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  Clear_Rows(out, 1, m.Row_Bytes());
  int16_t* error_line = m.Error_Line(Plane_Slot::K);
  assert(error_line);
  int16_t& carry = m.Carry(Plane_Slot::K);
  uint32_t& position = m.Noise_Position();
  const Pass_Plan plan = Plan_Passes(line, m.Two_Pass());
  if (plan.left_to_right) {
    Quality_Pass<Direction::Left_To_Right, Set, Z, S>(in, out, error_line, carry, position, m.Black_Shift(), x0, n);
    Fold_Spill<Direction::Left_To_Right>(error_line, S, x0, n);
  }
  if (plan.right_to_left) {
    Quality_Pass<Direction::Right_To_Left, Set, Z, S>(in, out, error_line, carry, position, m.Black_Shift(), x0, n);
    Fold_Spill<Direction::Right_To_Left>(error_line, S, x0, n);
  }
}

// A table set this kernel has no tables for diffuses nothing; the folds still run.
void Black_Quality_Folds_Only(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t line, int32_t x0,
                              int32_t n) {
  Clear_Rows(out, 1, m.Row_Bytes());
  int16_t* error_line = m.Error_Line(Plane_Slot::K);
  assert(error_line);
  const Pass_Plan plan = Plan_Passes(line, m.Two_Pass());
  if (plan.left_to_right) Fold_Spill<Direction::Left_To_Right>(error_line, m.Dots_Per_Pixel(), x0, n);
  if (plan.right_to_left) Fold_Spill<Direction::Right_To_Left>(error_line, m.Dots_Per_Pixel(), x0, n);
}

template <Zero_Input Z, int S>
void Black_Speed(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  Clear_Rows(out, 1, m.Row_Bytes());
  int16_t* error_line = m.Error_Line(Plane_Slot::K);
  assert(error_line);
  int16_t& carry = m.Carry(Plane_Slot::K);
  // Speed diffusion does not read the noise, but keeps its position moving.
  m.Noise_Position() = (m.Noise_Position() + static_cast<uint32_t>(S) * static_cast<uint32_t>(n)) & kNoiseMask;
  if (Is_Odd_Line(line)) {
    Speed_Pass<Direction::Left_To_Right, Z, S>(in, out, error_line, carry, m.Black_Shift(), x0, n);
    Fold_Spill<Direction::Left_To_Right>(error_line, S, x0, n);
  } else {
    Speed_Pass<Direction::Right_To_Left, Z, S>(in, out, error_line, carry, m.Black_Shift(), x0, n);
    Fold_Spill<Direction::Right_To_Left>(error_line, S, x0, n);
  }
}

// One dot per pixel against the 16 x 16 matrix; whole output bytes at a time
// where the range allows.
void Black_Matrix(Halftone_Module& m, const uint8_t* in, uint8_t* out, uint32_t line, int32_t x0, int32_t n) {
  Clear_Rows(out, 1, m.Row_Bytes());
  const uint8_t* thresholds = m.Threshold_Matrix()[Matrix_Row(line)];
  int32_t x = x0;
  const int32_t end = x0 + n;
  for (; x < end && (x & 7) != 0; ++x) Set_Dot_If(out, static_cast<size_t>(x), in[x] > thresholds[x & 15]);
  for (; x + 8 <= end; x += 8) {
    const uint8_t* t = thresholds + (x & 15);
    const uint8_t* v = in + x;
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte |= static_cast<unsigned>(v[b] > t[b]) << (7 - b);
    out[x >> 3] = static_cast<uint8_t>(byte);
  }
  for (; x < end; ++x) Set_Dot_If(out, static_cast<size_t>(x), in[x] > thresholds[x & 15]);
}

// An algorithm the kernel does not know: the row is cleared and stays blank.
void Black_No_Dots(Halftone_Module& m, const uint8_t*, uint8_t* out, uint32_t, int32_t, int32_t) {
  Clear_Rows(out, 1, m.Row_Bytes());
}

template <class Set, Zero_Input Z>
Halftone_Kernel Quality_Instance(int s) {
  switch (s) {
    case 1: return &Black_Quality<Set, Z, 1>;
    case 2: return &Black_Quality<Set, Z, 2>;
    case 4: return &Black_Quality<Set, Z, 4>;
    case 8: return &Black_Quality<Set, Z, 8>;
    default: return &Halftone_Black_Reference;
  }
}

template <class Set>
Halftone_Kernel Quality_Instance(const Halftone_Module& m) {
  return m.Rules().zero_input_decay ? Quality_Instance<Set, Set::kDecay>(m.Dots_Per_Pixel())
                                    : Quality_Instance<Set, Zero_Input::Keep>(m.Dots_Per_Pixel());
}

template <Zero_Input Z>
Halftone_Kernel Speed_Instance(int s) {
  switch (s) {
    case 1: return &Black_Speed<Z, 1>;
    case 2: return &Black_Speed<Z, 2>;
    case 4: return &Black_Speed<Z, 4>;
    case 8: return &Black_Speed<Z, 8>;
    default: return &Halftone_Black_Reference;
  }
}

}  // namespace

Halftone_Kernel Select_Black_Kernel(const Halftone_Module& m, KernelPath path) {
  if (path == KernelPath::Reference) return &Halftone_Black_Reference;
  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return &Black_Matrix;
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
      return m.Rules().zero_input_decay ? Speed_Instance<Zero_Input::Decay_31_32>(m.Dots_Per_Pixel())
                                        : Speed_Instance<Zero_Input::Keep>(m.Dots_Per_Pixel());
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
      switch (m.Table_Set()) {
        case 2: case 3: return Quality_Instance<Set_2_3>(m);
        case 5: return Quality_Instance<Set_5>(m);
        case 8: return Quality_Instance<Set_8>(m);
        default: return &Black_Quality_Folds_Only;
      }
    default:
      return &Black_No_Dots;
  }
}

void Halftone_Black(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line, int32_t first,
                    int32_t count) {
  Select_Black_Kernel(module, kernelPath())(module, input, output, line, first, count);
}

// ---------------------------------------------------------------------------
// Reference: the rules one sub-dot at a time, every choice made where it
// applies. Slow on purpose; it is the yardstick for the kernels above.

namespace {

struct Reference_Tables {
  const int32_t* threshold;
  const int32_t* noise_class;  // null: noise row 0
  const Error_Weights* weights;
  Zero_Input decay;
};

bool Reference_Tables_For(int table_set, Reference_Tables* t) {
  switch (table_set) {
    case 2: case 3: *t = {Threshold_Table_8, Noise_Class_Table_12, Weight_Table_W23, Zero_Input::Decay_31_32}; return true;
    case 5: *t = {Threshold_Table_2, Noise_Class_Table_3, Weight_Table_W56, Zero_Input::Decay_Half}; return true;
    case 8: *t = {Threshold_Table_0, nullptr, Weight_Table_W89, Zero_Input::Decay_Half}; return true;
    default: return false;
  }
}

void Reference_Pass(Halftone_Module& m, const uint8_t* in, uint8_t* row, bool left_to_right, bool speed,
                    const Reference_Tables& t, int32_t x0, int32_t n) {
  const int S = m.Dots_Per_Pixel();
  int16_t* e = m.Error_Line(Plane_Slot::K);
  int16_t& carry = m.Carry(Plane_Slot::K);
  uint32_t& position = m.Noise_Position();
  const bool decays = m.Rules().zero_input_decay;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = left_to_right ? x0 + k : x0 + n - 1 - k;
    const int v = in[x];
    for (int i = 0; i < S; ++i) {
      const int sub = left_to_right ? i : S - 1 - i;
      const int j = S * x + sub;
      carry = static_cast<int16_t>(carry + (v << m.Black_Shift()) + e[j + 1]);
      if (v != 0) {
        int32_t threshold = 0;
        if (!speed) threshold = Noise_Table[t.noise_class ? t.noise_class[v] : 0][position] + t.threshold[v];
        if (carry > threshold) {
          row[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
          carry = static_cast<int16_t>(carry - 4080);
        }
      } else if (decays) {
        if (speed || t.decay == Zero_Input::Decay_31_32)
          carry = static_cast<int16_t>(carry * 31 / 32);
        else
          carry = static_cast<int16_t>(carry / 2);
      }
      const int behind_index = left_to_right ? j : j + 2;
      int down = 0;
      int behind = 0;
      if (speed) {
        down = carry >> 2;
        behind = carry >> 2;
      } else {
        const int q2 = carry >> 2;
        const int q3 = carry >> 3;
        const int q4 = carry >> 4;
        const Error_Weights& w = t.weights[v];
        down = w.down_q2 * q2 + w.down_q3 * q3 + w.down_q4 * q4;
        behind = w.behind_q2 * q2 + w.behind_q3 * q3 + w.behind_q4 * q4;
      }
      e[j + 1] = static_cast<int16_t>(down);
      e[behind_index] = static_cast<int16_t>(e[behind_index] + behind);
      carry = static_cast<int16_t>(carry - down - behind);
      position = (position + 1) % 1024;
    }
  }
  // Fold the guard cell beyond the edge where the pass ended.
  if (left_to_right) {
    e[S * x0 + 1] = static_cast<int16_t>(e[S * x0 + 1] + e[S * x0]);
    e[S * x0] = 0;
  } else {
    e[S * (x0 + n)] = static_cast<int16_t>(e[S * (x0 + n)] + e[S * (x0 + n) + 1]);
    e[S * (x0 + n) + 1] = 0;
  }
}

}  // namespace

void Halftone_Black_Reference_Pass(Halftone_Module& m, const uint8_t* input, uint8_t* output, Direction direction,
                                   int32_t first, int32_t count) {
  Reference_Tables t{};
  const bool speed = m.Algorithm() == Halftone_Algorithm::Speed_Diffusion_Algorithm;
  if (!speed && !Reference_Tables_For(m.Table_Set(), &t)) return;
  Reference_Pass(m, input, output, direction == Direction::Left_To_Right, speed, t, first, count);
}

void Halftone_Black_Reference(Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                              int32_t first, int32_t count) {
  const int32_t width = m.Width();
  const int S = m.Dots_Per_Pixel();
  for (int32_t b = 0; b < width / 8 * S; ++b) output[b] = 0;

  switch (m.Algorithm()) {
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm: {
      const int r = static_cast<int>(line % 16);
      for (int32_t x = first; x < first + count; ++x) {
        if (input[x] > m.Threshold_Matrix()[r][x % 16]) output[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      return;
    }
    case Halftone_Algorithm::Speed_Diffusion_Algorithm: {
      const Reference_Tables none{};
      Reference_Pass(m, input, output, line % 2 == 1, true, none, first, count);
      return;
    }
    case Halftone_Algorithm::Quality_Diffusion_Algorithm: {
      Reference_Tables t{};
      const bool has_tables = Reference_Tables_For(m.Table_Set(), &t);
      const bool odd = line % 2 == 1;
      if (odd || m.Two_Pass()) {
        if (has_tables) {
          Reference_Pass(m, input, output, true, false, t, first, count);
        } else {
          int16_t* e = m.Error_Line(Plane_Slot::K);
          e[S * first + 1] = static_cast<int16_t>(e[S * first + 1] + e[S * first]);
          e[S * first] = 0;
        }
      }
      if (!odd || m.Two_Pass()) {
        if (has_tables) {
          Reference_Pass(m, input, output, false, false, t, first, count);
        } else {
          int16_t* e = m.Error_Line(Plane_Slot::K);
          e[S * (first + count)] = static_cast<int16_t>(e[S * (first + count)] + e[S * (first + count) + 1]);
          e[S * (first + count) + 1] = 0;
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace qv::imaging
