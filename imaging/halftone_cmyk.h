// Four-plane halftone kernels (the CMYK ink set). Black is halftoned on its
// own; cyan, magenta and yellow follow the three-plane rules of the same
// kind, except that table set 7 (type 3) diffuses them by set 8 and gives
// black the yellow rule of that set, and table set 11 gives black its own
// threshold and weights. The fast kernels are template instances chosen once
// per page; each *_Reference is the plain form they must match bit for bit.
#pragma once

#include <cstdint>

#include "halftone_module.h"

namespace qv::imaging {

// The instance for the module's variant, algorithm, table set, sub-dots and
// family; never null for a CMYK module.
Halftone_Kernel Select_CMYK_Kernel(const Halftone_Module& module);

// Rows C, M, Y, K.
void Halftone_CMYK(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line, int32_t first,
                   int32_t count);
// Rows C1, C2, M1, M2, Y1, Y2 (small, large), K.
void Halftone_CMYK_Two_Bit(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                           int32_t first, int32_t count);
// Rows as the two-bit kernel; C2, M2 and Y2 stay clear.
void Halftone_CMYK_Mode_11(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                           int32_t first, int32_t count);

void Halftone_CMYK_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                             int32_t first, int32_t count);
void Halftone_CMYK_Two_Bit_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output,
                                     uint32_t line, int32_t first, int32_t count);
void Halftone_CMYK_Mode_11_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output,
                                     uint32_t line, int32_t first, int32_t count);

}  // namespace qv::imaging
