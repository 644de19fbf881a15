#include "masks/pattern_masks.h"

namespace qv::formatter {

CheckerMask::CheckerMask() : StandardPatternMask(2, {0x55, 0xAA}) {}
Diagonal3Mask::Diagonal3Mask() : StandardPatternMask(3, {0x92, 0x49, 0x24}) {}
Diagonal4Mask::Diagonal4Mask() : StandardPatternMask(4, {0x88, 0x44, 0x22, 0x11}) {}
Diagonal6Mask::Diagonal6Mask() : StandardPatternMask(6, {0x82, 0x41, 0x20, 0x10, 0x08, 0x04}) {}
Dense3Mask::Dense3Mask() : StandardPatternMask(3, {0xB6, 0x6D, 0xDB}) {}

}  // namespace qv::formatter
