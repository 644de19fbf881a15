// Four-plane halftone kernels (the CMYK ink set). Black is halftoned on its
// own; cyan, magenta and yellow follow the three-plane rules of the same
// kind, except that table set 7 (type 3) diffuses them by set 8 and gives
// black the yellow rule of that set, and table set 11 gives black its own
// threshold and weights.
#pragma once

#include <cstdint>

#include "halftone/halftone_module.h"

namespace qv::imaging {

// The plain forms of the four-plane kernels (CMYK_Planes selects the fast
// instances): rows C, M, Y, K; C1, C2, M1, M2, Y1, Y2 (small, large), K; and
// the two-bit layout with C2, M2 and Y2 clear.
void Halftone_CMYK_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                             int32_t first, int32_t count);
void Halftone_CMYK_Two_Bit_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output,
                                     uint32_t line, int32_t first, int32_t count);
void Halftone_CMYK_Mode_11_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output,
                                     uint32_t line, int32_t first, int32_t count);

}  // namespace qv::imaging
