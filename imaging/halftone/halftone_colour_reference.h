// Plain helpers for the reference forms of the multi-plane kernels: every
// choice is made at run time where it applies, in the words of the rules,
// with no tables of instances and no walks split by plane group. Slow on
// purpose; the fast kernels must match them bit for bit.
#pragma once

#include <cstdint>

#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging::reference {

// What a plane reads: threshold table, noise-class table (null: row 0),
// weight table, whether a zero amount halves the carry (else x 31 / 32), and
// whether the plane is fed 3 v instead of v << shift.
struct Plane_Tables {
  const int32_t* threshold;
  const int32_t* noise_class;
  const Error_Weights* weights;
  bool halve;
  bool triple;
};

inline const Plane_Tables kTablesT8 = {Threshold_Table_8, Noise_Class_Table_12, Weight_Table_W23, false, false};
inline const Plane_Tables kTablesT4 = {Threshold_Table_4, Noise_Class_Table_7, Weight_Table_W5, true, false};
inline const Plane_Tables kTablesT2 = {Threshold_Table_2, Noise_Class_Table_3, Weight_Table_W56, true, false};
inline const Plane_Tables kTablesT1 = {Threshold_Table_1, nullptr, Weight_Table_W8, true, false};
inline const Plane_Tables kTablesT0 = {Threshold_Table_0, nullptr, Weight_Table_W89, true, false};
inline const Plane_Tables kTablesT9 = {Threshold_Table_9, nullptr, Weight_Table_W11, true, true};
inline const Plane_Tables kTablesT11 = {Threshold_Table_11, nullptr, Weight_Table_W11K, true, false};
inline const Plane_Tables kTablesT10 = {Threshold_Table_10, nullptr, Weight_Table_W10C, true, false};

inline int32_t Threshold_Of(const Plane_Tables& t, int v, uint32_t position) {
  const int row = t.noise_class ? t.noise_class[v] : 0;
  return t.threshold[v] + Noise_Table[row][position];
}

inline int16_t Decayed(int16_t carry, bool halve) {
  return static_cast<int16_t>(halve ? carry / 2 : carry * 31 / 32);
}

// Splits `carry` at sub-dot j by weight row w: down replaces e[j + 1], behind
// goes to the entry on the side already passed, the rest stays in the carry.
inline void Split(int16_t* e, int j, bool left_to_right, int16_t& carry, const Error_Weights& w) {
  const int q2 = carry >> 2;
  const int q3 = carry >> 3;
  const int q4 = carry >> 4;
  const int down = w.down_q2 * q2 + w.down_q3 * q3 + w.down_q4 * q4;
  const int behind = w.behind_q2 * q2 + w.behind_q3 * q3 + w.behind_q4 * q4;
  const int behind_index = left_to_right ? j : j + 2;
  e[j + 1] = static_cast<int16_t>(down);
  e[behind_index] = static_cast<int16_t>(e[behind_index] + behind);
  carry = static_cast<int16_t>(carry - down - behind);
}

// Speed diffusion's split: a quarter down, a quarter behind.
inline void Split_Quarters(int16_t* e, int j, bool left_to_right, int16_t& carry) {
  const int q = carry >> 2;
  const int behind_index = left_to_right ? j : j + 2;
  e[j + 1] = static_cast<int16_t>(q);
  e[behind_index] = static_cast<int16_t>(e[behind_index] + q);
  carry = static_cast<int16_t>(carry - 2 * q);
}

inline void Set_Bit(uint8_t* row, int j) { row[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8)); }

inline void Fold(int16_t* e, int S, int32_t x0, int32_t n, bool left_to_right) {
  if (left_to_right) {
    e[S * x0 + 1] = static_cast<int16_t>(e[S * x0 + 1] + e[S * x0]);
    e[S * x0] = 0;
  } else {
    e[S * (x0 + n)] = static_cast<int16_t>(e[S * (x0 + n)] + e[S * (x0 + n) + 1]);
    e[S * (x0 + n) + 1] = 0;
  }
}

inline void Clear(uint8_t* output, int rows, int32_t row_bytes) {
  for (int32_t b = 0; b < rows * row_bytes; ++b) output[b] = 0;
}

// One plane's output row, error line and carry in the module, and its input shift.
struct Plane_Ref {
  uint8_t* row;
  int16_t* e;
  int16_t* carry;
  int shift;
};

inline Plane_Ref Plane_Of(Halftone_Module& m, Plane_Slot slot, uint8_t* row, int shift) {
  return {row, m.Error_Line(slot), &m.Carry(slot), shift};
}

// Where a step is: sub-dot j of pixel x, the pass direction, the noise column.
struct Sub_Dot {
  int j;
  bool left_to_right;
  uint32_t position;
};

// Calls step(x, sub_dot) for every sub-dot of a pass over [x0, x0 + n),
// advancing the noise position after each.
template <class F>
void Walk_Pass(int S, int32_t x0, int32_t n, bool left_to_right, uint32_t& position, F step) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t x = left_to_right ? x0 + k : x0 + n - 1 - k;
    for (int i = 0; i < S; ++i) {
      const int j = S * x + (left_to_right ? i : S - 1 - i);
      step(x, Sub_Dot{j, left_to_right, position});
      position = (position + 1) % 1024;
    }
  }
}

// One-size plane at amount v: a dot when v is not 0, the plane is decided
// and its carry is above the threshold (4080 off); a zero amount decays the
// carry (when the family decays); then the split by the weights of v.
// Returns whether the plane fired.
bool Single_Step(const Plane_Ref& p, int v, const Plane_Tables& t, bool decays, const Sub_Dot& d,
                 bool decided = true);

// Speed diffusion of one plane: threshold 0, decay x 31 / 32, quarter split.
bool Speed_Step(const Plane_Ref& p, int v, bool decays, const Sub_Dot& d);

// Cyan and magenta of the three-plane quality rule, joint highlights included.
void Joint_Cyan_Magenta_Step(const Plane_Ref& c, const Plane_Ref& m, int vc, int vm, const Plane_Tables& t,
                             bool decays, const Sub_Dot& d);

// Two dot sizes: the remainder feeds the carry, the level bit makes the small
// dot certain. Speed: threshold 0 and quarter split; else Threshold_Table_13
// with Noise_Class_Table_14 and W23 at twice the remainder. Returns whether
// either bit was set.
bool Two_Bit_Step(const Plane_Ref& small, uint8_t* large_row, int v, bool speed, bool decays, const Sub_Dot& d);

}  // namespace qv::imaging::reference
