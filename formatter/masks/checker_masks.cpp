#include "masks/checker_masks.h"

namespace qv::formatter {

namespace {
// Swaths 0 and 1 give 0, swaths 2 and 3 give 1, and so on.
uint32_t SwathPair(uint16_t swath) { return (swath % 4u) / 2u; }
}  // namespace

AltCheckerMask::AltCheckerMask() : StandardPatternMask(2, {0x55, 0xAA}) {}

uint16_t AltCheckerMask::Phase(uint16_t swath, uint16_t, uint32_t row) const {
  return static_cast<uint16_t>(((row % 4u) / 2u + SwathPair(swath)) % 2u);
}

SwathPairCheckerMask::SwathPairCheckerMask() : StandardPatternMask(2, {0x55, 0xAA}) {}

uint16_t SwathPairCheckerMask::Phase(uint16_t swath, uint16_t, uint32_t row) const {
  return static_cast<uint16_t>((row + SwathPair(swath)) % 2u);
}

InvertedSwathPairCheckerMask::InvertedSwathPairCheckerMask() : StandardPatternMask(2, {0xAA, 0x55}) {}

uint16_t InvertedSwathPairCheckerMask::Phase(uint16_t swath, uint16_t, uint32_t row) const {
  return static_cast<uint16_t>((row + SwathPair(swath)) % 2u);
}

}  // namespace qv::formatter
