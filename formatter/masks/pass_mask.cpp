#include "masks/pass_mask.h"

#include <cstring>

namespace qv::formatter {

namespace {

// Set bits of eight bytes at once; equals the sum of Dot_Count_Table over them.
inline int32_t countWordDots(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int32_t>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

int32_t CountDots(const uint8_t* first, const uint8_t* end) {
  int32_t dots = 0;
  const uint8_t* p = first;
  for (; end - p >= 8; p += 8) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    dots += countWordDots(x);
  }
  for (; p < end; ++p) dots += Dot_Count_Table[*p];
  return dots;
}


// Eight bytes at a time while they last, the rest one by one.
int32_t MaskAndCount(uint8_t pattern, uint8_t* first, uint8_t* end) {
  const uint64_t wide = pattern * 0x0101010101010101ull;
  int32_t dots = 0;
  uint8_t* p = first;
  for (; end - p >= 8; p += 8) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    x &= wide;
    std::memcpy(p, &x, sizeof x);
    dots += countWordDots(x);
  }
  for (; p < end; ++p) {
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
