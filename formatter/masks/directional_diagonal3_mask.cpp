#include "masks/directional_diagonal3_mask.h"

namespace qv::formatter {

DirectionalDiagonal3Mask::DirectionalDiagonal3Mask() : NullMask(3, {0x92, 0x49, 0x24}) {}

uint8_t DirectionalDiagonal3Mask::Apply(uint16_t, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                                        uint8_t* end) const {
  const unsigned i = swath % 3u;
  // Even nozzles run two patterns ahead of odd ones.
  unsigned k = (nozzle & 1u) ? i : (i + 2u) % 3u;
  int32_t count = 0;
  for (uint8_t* p = first; p < end; ++p) {
    *p &= pattern_[k];
    count += Dot_Count_Table[*p];
    k = (k == 2u) ? 0u : k + 1u;
  }
  dots += count;
  return pattern_[i];
}

}  // namespace qv::formatter
