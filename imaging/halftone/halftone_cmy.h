// Three-plane halftone kernels (the CMY ink set): the general kernel with its
// joint cyan-magenta highlight rule, the two-bit kernel (small and large dot
// rows per plane) and the kind-11 kernel (one dot size in the two-bit row
// layout).
#pragma once

#include <cstdint>

#include "halftone/halftone_module.h"

namespace qv::imaging {

// The plain forms of the three-plane kernels (CMY_Planes selects the fast
// instances): rows C, M, Y; C1, C2, M1, M2, Y1, Y2 (small, large); and the
// two-bit layout with only C1, M1 and Y1 receiving dots.
void Halftone_CMY_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                            int32_t first, int32_t count);
void Halftone_CMY_Two_Bit_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t first, int32_t count);
void Halftone_CMY_Mode_11_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                                    int32_t first, int32_t count);

}  // namespace qv::imaging
