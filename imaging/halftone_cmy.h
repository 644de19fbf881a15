// Three-plane halftone kernels (the CMY ink set): the general kernel with its
// joint cyan-magenta highlight rule, the two-bit kernel (small and large dot
// rows per plane) and the kind-11 kernel (one dot size in the two-bit row
// layout). The fast kernels are template instances chosen once per page;
// each *_Reference is the plain form they must match bit for bit (rows,
// error lines, carries and noise position).
#pragma once

#include <cstdint>

#include "halftone_module.h"

namespace qv::imaging {

// The instance for the module's variant, algorithm, table set, sub-dots and
// family; never null for a CMY module.
Halftone_Kernel Select_CMY_Kernel(const Halftone_Module& module);

// Rows C, M, Y.
void Halftone_CMY(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line, int32_t first,
                  int32_t count);
// Rows C1, C2, M1, M2, Y1, Y2 (small, large).
void Halftone_CMY_Two_Bit(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                          int32_t first, int32_t count);
// Rows as the two-bit kernel; only C1, M1 and Y1 receive dots.
void Halftone_CMY_Mode_11(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                          int32_t first, int32_t count);

void Halftone_CMY_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                            int32_t first, int32_t count);
void Halftone_CMY_Two_Bit_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t first, int32_t count);
void Halftone_CMY_Mode_11_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t first, int32_t count);

}  // namespace qv::imaging
