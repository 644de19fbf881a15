// The kernels of the seven-ink module and the one step of the engine they all
// share. Each works on the module's error state for pixels [s, s + n) of one
// line, already clamped to the width; the module has cleared the rows when
// the pass is a clear one and set the line's noise start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_tables.h"
#include "halftone7/seven_ink_halftone_module.h"

namespace qv::imaging::seven {

// A recipe as data: its threshold table, the noise row of each ink value
// (nullptr: always row 0) and its rule set as 256 rows of split weights.
struct Recipe_Tables {
  const int32_t* threshold;
  const int32_t* noise_class;
  const Error_Weights* rules;
};
const Recipe_Tables& Recipe(Recipe_Id id);

// One dot of one plane: accumulate, decide, take 4080 for a dot, split into
// the cell below (`here`) and the cell behind. All sums wrap at 16 bits.
inline bool Step(int add, unsigned v, const Recipe_Tables& r, uint32_t p, int16_t& running, int16_t& here,
                 int16_t& behind) {
  int16_t e = Wrap16(running + add + here);
  const int32_t row = r.noise_class ? r.noise_class[v] : 0;
  const int32_t t = Noise_Table[row][p] + r.threshold[v];
  const bool dot = e > t && v != 0;
  if (dot) e = Wrap16(e - kDotUnit);
  const Error_Split s = Split_Error(e, r.rules[v]);
  here = s.down;
  behind = Wrap16(behind + s.behind);
  running = Wrap16(e - s.down - s.behind);
  return dot;
}

// The guard fold after a pass: cell `from` of every lane's slot is added
// into cell `into` and cleared.
inline void Fold_Guard(Seven_Ink_Halftone_Module& m, size_t from, size_t into) {
  const Seven_Ink_Layout& layout = m.Layout();
  for (size_t k = 0; k < layout.lanes; ++k) {
    const int slot = layout.lane[k].slot;
    m.Error_Cell(slot, into) = Wrap16(m.Error_Cell(slot, into) + m.Error_Cell(slot, from));
    m.Error_Cell(slot, from) = 0;
  }
}

// The value a lane reads at pixel x: its plane, or 3:1 of its pair.
inline unsigned Lane_Value(const Seven_Ink_Lane& lane, const uint8_t* input, size_t width, int32_t x) {
  const unsigned a = input[lane.plane * width + static_cast<size_t>(x)];
  if (lane.merged_with == kUnused) return a;
  const unsigned b = input[static_cast<size_t>(lane.merged_with) * width + static_cast<size_t>(x)];
  return (3 * a + b) / 4;
}

inline int Lane_Shift(const Seven_Ink_Halftone_Module& m, const Seven_Ink_Lane& lane) {
  return lane.plane6_shift ? m.Plane6_Shift() : m.Colour_Shift();
}

// Error diffusion at full resolution, plain scalar form.
void Diffuse_Reference(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                       int32_t s, int32_t n);
// The same, bit for bit: the lanes of a dot position in one vector step, or
// a single plane as one scalar chain. `merge_scratch` holds 3 x width bytes
// for the merged rows.
void Diffuse_Fast(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                  int32_t n, uint8_t* merge_scratch);
// The instruction sets the fast form of the diffusion is built for: every
// x86-64 processor, and those with AVX2. Both give the same bits.
enum class Walk_Isa : uint8_t { Baseline, Avx2 };
// The widest this processor runs; Diffuse_Fast uses it.
Walk_Isa Best_Walk_Isa();
void Diffuse_Fast(Walk_Isa isa, Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                  int32_t s, int32_t n, uint8_t* merge_scratch);
// Whether Diffuse_Fast has a fast form for a layout (else it runs the reference).
bool Lanes_Serve(const Seven_Ink_Layout& layout);
// The Bayer or cluster matrix, one dot per pixel, left to right.
void Matrix_Path(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                 int32_t n);
// 3:2 horizontal upscaling with error diffusion.
void Upscale(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
             int32_t n);

}  // namespace qv::imaging::seven
