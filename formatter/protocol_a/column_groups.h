// Density windows and the checkerboard split of swaths made of dot-column
// groups, shared by the writers whose raster data is column groups.
#pragma once

#include <cstdint>

#include "command_writer.h"

namespace qv::formatter {

// The protocol-A pens' limits over a window of 600 groups.
inline constexpr uint32_t kBlackWindowDots = 62400;  // 300 × 208
inline constexpr uint32_t kOtherWindowDots = 57600;  // 300 × 192
inline constexpr unsigned kDensityWindowGroups = 600;

// True as soon as a window of `windowGroups` groups, taken from the swath's
// first group, holds more than `limit` set bits; the last window holds what
// remains and is held to the same limit.
bool columnWindowTooDense(const SwathDescriptor& swath, unsigned windowGroups, uint32_t limit);

// The protocol-A writers' rule: black and photo swaths against their pen's
// window limit; colour swaths are never too dense.
bool penWindowTooDense(const SwathDescriptor& swath);

// Splits the swath buffer into two checkerboard halves over pairs of groups:
// the even groups keep 0xAA and the odd 0x55, the rest moves to `copy` at the
// same offsets. The walk covers copySize / bGroupBytes − 2 groups; false
// (nothing split) when there is no copy or the swath reaches past the walk.
bool splitColumnsCheckerboard(SwathDescriptor& swath, uint8_t* copy, uint32_t copySize);

}  // namespace qv::formatter
