#include "formatter/pass_mask.h"

namespace qv::formatter {

int32_t CountDots(const uint8_t* first, const uint8_t* end) {
  int32_t dots = 0;
  for (const uint8_t* p = first; p < end; ++p) dots += Dot_Count_Table[*p];
  return dots;
}

int32_t MaskAndCount(uint8_t pattern, uint8_t* first, uint8_t* end) {
  int32_t dots = 0;
  for (uint8_t* p = first; p < end; ++p) {
    *p &= pattern;
    dots += Dot_Count_Table[*p];
  }
  return dots;
}

PassMask::PassMask(uint16_t period, const uint8_t (&pattern)[kMaxPeriod]) : period_(period) {
  for (int i = 0; i < kMaxPeriod; ++i) pattern_[i] = pattern[i];
}

uint16_t NullMask::Phase(uint16_t, uint16_t, uint32_t) const { return 0; }

uint8_t NullMask::Apply(uint16_t, uint16_t, uint16_t, int32_t&, uint8_t*, uint8_t*) const { return 0; }

uint16_t StandardPatternMask::Phase(uint16_t swath, uint16_t, uint32_t row) const {
  const uint32_t p = period_;
  return static_cast<uint16_t>((row % p + swath % p) % p);
}

uint8_t StandardPatternMask::Apply(uint16_t phase, uint16_t, uint16_t, int32_t& dots, uint8_t* first,
                                   uint8_t* end) const {
  const uint8_t b = pattern_[phase % period_];
  dots += MaskAndCount(b, first, end);
  return b;
}

FullMask::FullMask() : NullMask(1, {0xFF}) {}

uint8_t FullMask::Apply(uint16_t, uint16_t, uint16_t, int32_t& dots, uint8_t* first, uint8_t* end) const {
  dots += CountDots(first, end);
  return 0xFF;
}

}  // namespace qv::formatter
