// A period-3 diagonal that runs along the row instead of down the page: the
// pattern byte changes with every byte of the span, and rows of even and odd
// nozzles in one swath are two bytes out of step. The row's phase is unused.
#pragma once

#include "masks/pass_mask.h"

namespace qv::formatter {

class DirectionalDiagonal3Mask final : public NullMask {  // 0x92 0x49 0x24
 public:
  DirectionalDiagonal3Mask();
  // Byte j of the span takes pattern[(swath mod 3 + j) mod 3] for an odd
  // nozzle and pattern[(swath mod 3 + j + 2) mod 3] for an even one; the
  // result is pattern[swath mod 3].
  uint8_t Apply(uint16_t phase, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                uint8_t* end) const override;
};

}  // namespace qv::formatter
