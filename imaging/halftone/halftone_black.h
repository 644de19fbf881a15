// Single-plane halftone kernels (the Black ink set): Bayer and cluster
// matrices, speed diffusion and quality diffusion with noise-modulated
// thresholds, one or two passes. The fast kernels are template instances
// chosen once per page; Halftone_Black_Reference is the plain form they must
// match bit for bit (output, error line, carry and noise position).
#pragma once

#include <cstdint>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"

namespace qv::imaging {

// The instance for the module's algorithm, table set, sub-dots and family
// on the given path; never null for a Black module.
Halftone_Kernel Select_Black_Kernel(const Halftone_Module& module, KernelPath path);

// Runs the single-plane kernel of the process's path (input plane 0, output
// row 0, K slot).
void Halftone_Black(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line, int32_t first,
                    int32_t count);

// Step-by-step form with every choice made at run time.
void Halftone_Black_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                              int32_t first, int32_t count);

// One diffusion pass of the reference (quality diffusion, or speed diffusion
// when that is the module's algorithm) over [first, first + count) in the
// given direction, ending with its spill fold; the row is not cleared.
void Halftone_Black_Reference_Pass(Halftone_Module& module, const uint8_t* input, uint8_t* output, Direction direction,
                                   int32_t first, int32_t count);

}  // namespace qv::imaging
