// Building blocks every halftone kernel shares: the serpentine pass plan, the
// error split, zero-input decay, spill folding and dot setting. They are
// small inline templates so that a kernel instance chosen once per page has
// no branch on direction, family or table set inside its pixel loop.
//
// How a kernel family plugs in: it provides a selector returning a
// Halftone_Kernel for a set-up module (its algorithm, table set, sub-dots,
// Rules() and the Halftone_Kernel_Variant) and its plain reference, and
// Select_Halftone_Kernel calls it for its ink set and the kernel path. The kernel reads input plane p at p * Width(), writes
// row r at r * Row_Bytes(), works on Error_Line/Carry of its slots and
// advances Noise_Position(); the module has set the line's noise start and
// clamped [first, first + count) to the output rows before the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging {

enum class Direction { Left_To_Right, Right_To_Left };

// What an ink amount of 0 does to the carry before it is split.
enum class Zero_Input { Decay_31_32, Decay_Half, Keep };

// 16-bit two's-complement result of error arithmetic done in int.
inline int16_t Wrap16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Line numbers past 32,767 keep counting on banner pages; the table indexes
// wrap them without going negative and agree with the signed form below that.
inline uint32_t Noise_Column(uint32_t line) { return line & (kNoiseColumns - 1); }
inline uint32_t Matrix_Row(uint32_t line) { return line & (kMatrixSize - 1); }
inline bool Is_Odd_Line(uint32_t line) { return (line & 1u) != 0; }

// Passes of a diffusion line: odd lines run left to right, even lines right
// to left; two-pass lines run both, left to right first.
struct Pass_Plan {
  bool left_to_right;
  bool right_to_left;
};
inline Pass_Plan Plan_Passes(uint32_t line, bool two_pass) {
  const bool odd = Is_Odd_Line(line);
  return {odd || two_pass, !odd || two_pass};
}

template <Zero_Input Z>
inline int16_t Apply_Zero_Input(int16_t carry) {
  if constexpr (Z == Zero_Input::Decay_31_32) {
    return static_cast<int16_t>(static_cast<int>(carry) * 31 / 32);  // truncates toward zero
  } else if constexpr (Z == Zero_Input::Decay_Half) {
    return static_cast<int16_t>(static_cast<int>(carry) / 2);
  } else {
    return carry;
  }
}

// Runtime form for reference code.
inline int16_t Apply_Zero_Input(Zero_Input z, int16_t carry) {
  switch (z) {
    case Zero_Input::Decay_31_32: return Apply_Zero_Input<Zero_Input::Decay_31_32>(carry);
    case Zero_Input::Decay_Half: return Apply_Zero_Input<Zero_Input::Decay_Half>(carry);
    case Zero_Input::Keep: break;
  }
  return carry;
}

// Offset of the "behind" entry from error_line[j + 1]: the neighbour on the
// side already passed.
template <Direction D>
constexpr ptrdiff_t Behind_Offset = D == Direction::Left_To_Right ? -1 : 1;

// Splits carry `a` at sub-dot j (`here` = &error_line[j + 1]): the down share
// replaces the entry, the behind share is added to the passed neighbour, the
// rest is returned as the new carry.
template <Direction D>
inline int16_t Distribute(int16_t a, const Error_Weights& w, int16_t* here) {
  const Error_Split s = Split_Error(a, w);
  *here = s.down;
  here[Behind_Offset<D>] = Wrap16(here[Behind_Offset<D>] + s.behind);
  return Wrap16(a - s.down - s.behind);
}

// After a pass over sub-dots [S*x0, S*(x0+n)), the guard cell beyond the
// edge where the pass ended is folded into the edge sub-dot and cleared.
template <Direction D>
inline void Fold_Spill(int16_t* error_line, int dots_per_pixel, int32_t x0, int32_t n) {
  if constexpr (D == Direction::Left_To_Right) {
    const size_t edge = static_cast<size_t>(dots_per_pixel) * static_cast<size_t>(x0);
    error_line[edge + 1] = Wrap16(error_line[edge + 1] + error_line[edge]);
    error_line[edge] = 0;
  } else {
    const size_t edge = static_cast<size_t>(dots_per_pixel) * static_cast<size_t>(x0 + n);
    error_line[edge] = Wrap16(error_line[edge] + error_line[edge + 1]);
    error_line[edge + 1] = 0;
  }
}

inline void Fold_Spill(Direction d, int16_t* error_line, int dots_per_pixel, int32_t x0, int32_t n) {
  if (d == Direction::Left_To_Right)
    Fold_Spill<Direction::Left_To_Right>(error_line, dots_per_pixel, x0, n);
  else
    Fold_Spill<Direction::Right_To_Left>(error_line, dots_per_pixel, x0, n);
}

// Sets dot j of a one-bit row, the most significant bit leftmost.
inline void Set_Dot(uint8_t* row, size_t j) { row[j >> 3] |= static_cast<uint8_t>(0x80u >> (j & 7)); }
// Sets dot j when `fire` is true, without a branch.
inline void Set_Dot_If(uint8_t* row, size_t j, bool fire) {
  row[j >> 3] |= static_cast<uint8_t>(static_cast<unsigned>(fire) << (7 - (j & 7)));
}

inline void Clear_Rows(uint8_t* output, size_t rows, size_t row_bytes) {
  const size_t bytes = rows * row_bytes;
  if (bytes != 0) std::memset(output, 0, bytes);
}

}  // namespace qv::imaging
