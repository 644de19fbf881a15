// Checkerboards whose starting pattern follows the swath count in pairs, so
// that neighbouring swaths or row pairs print complementary halves.
#pragma once

#include "masks/pass_mask.h"

namespace qv::formatter {

// phase = ((row mod 4) div 2 + (swath mod 4) div 2) mod 2: rows and swaths in pairs.
class AltCheckerMask final : public StandardPatternMask {
 public:
  AltCheckerMask();
  uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const override;
};

// phase = (row + (swath mod 4) div 2) mod 2; pattern 0x55 0xAA.
class SwathPairCheckerMask final : public StandardPatternMask {
 public:
  SwathPairCheckerMask();
  uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const override;
};

// As SwathPairCheckerMask with the patterns swapped (0xAA 0x55).
class InvertedSwathPairCheckerMask final : public StandardPatternMask {
 public:
  InvertedSwathPairCheckerMask();
  uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const override;
};

}  // namespace qv::formatter
