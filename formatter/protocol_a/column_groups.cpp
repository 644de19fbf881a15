#include "protocol_a/column_groups.h"

#include <algorithm>
#include <bit>

namespace qv::formatter {

namespace {
constexpr uint8_t kSplitKeepEven = 0xAA, kSplitKeepOdd = 0x55;
}

bool columnWindowTooDense(const SwathDescriptor& swath, unsigned windowGroups, uint32_t limit) {
  if (!swath.pData || swath.bGroupBytes == 0 || windowGroups == 0) return false;
  for (unsigned g0 = 0; g0 < swath.wGroupCount; g0 += windowGroups) {
    const unsigned groups = std::min<unsigned>(windowGroups, swath.wGroupCount - g0);
    const uint8_t* p = swath.pData + size_t{g0} * swath.bGroupBytes;
    uint32_t dots = 0;
    for (size_t i = 0; i < size_t{groups} * swath.bGroupBytes; ++i) dots += static_cast<uint32_t>(std::popcount(p[i]));
    if (dots > limit) return true;
  }
  return false;
}

bool penWindowTooDense(const SwathDescriptor& swath) {
  if (swath.dwPen == kPenColour) return false;
  return columnWindowTooDense(swath, kDensityWindowGroups, swath.dwPen == kPenBlack ? kBlackWindowDots : kOtherWindowDots);
}

bool splitColumnsCheckerboard(SwathDescriptor& swath, uint8_t* copy, uint32_t copySize) {
  // Without a copy (its allocation failed) the swath prints whole.
  if (!copy || swath.bGroupBytes == 0 || !swath.pBuffer) return false;
  const uint64_t dataEnd = uint64_t(swath.pData - swath.pBuffer) + uint64_t{swath.wGroupCount} * swath.bGroupBytes;
  // The walk leaves the buffer's last two groups alone, and the copy may hold
  // an earlier page's bytes there: a swath reaching into them prints whole.
  const int64_t groups = int64_t{copySize / swath.bGroupBytes} - 2;
  if (swath.pData < swath.pBuffer || groups <= 0 || dataEnd > uint64_t(groups) * swath.bGroupBytes) return false;
  for (int64_t g = 0; g < groups; ++g) {
    const uint8_t keep = g % 2 ? kSplitKeepOdd : kSplitKeepEven;
    uint8_t* src = swath.pBuffer + g * swath.bGroupBytes;
    uint8_t* dst = copy + g * swath.bGroupBytes;
    for (unsigned i = 0; i < swath.bGroupBytes; ++i) {
      dst[i] = static_cast<uint8_t>(src[i] & ~keep);
      src[i] &= keep;
    }
  }
  return true;
}

}  // namespace qv::formatter
