// Six-plane halftone kernels (the CMYKcm ink set: C, M, Y, K, light c and
// light m). The colour group (C, M, Y) and the black group (K, c, m) each
// have their own shift, thresholds and weights; a light ink is decided only
// where the dark ink of its hue did not fire. Both kernels are error
// diffusion (speed diffusion runs the same rules).
#pragma once

#include <cstdint>

#include "halftone/halftone_module.h"

namespace qv::imaging {

// The plain forms of the six-plane kernels (CMYKcm_Planes selects the fast
// instances): rows C, M, Y, c, m, K (family A widens the pixel range to whole
// pairs), and C1, C2, M1, M2, Y1, Y2 (small, large), c, m, K.
void Halftone_CMYKcm_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                               int32_t first, int32_t count);
void Halftone_CMYKcm_Two_Bit_Reference(Halftone_Module& module, const uint8_t* input, uint8_t* output,
                                       uint32_t line, int32_t first, int32_t count);

}  // namespace qv::imaging
