// Density windows and the checkerboard split of swaths made of dot-column
// groups, shared by the writers whose raster data is column groups.
#pragma once

#include <cstdint>

#include "command_writer.h"

namespace qv::formatter {

// True as soon as a window of `windowGroups` groups, taken from the swath's
// first group, holds more than `limit` set bits; the last window holds what
// remains and is held to the same limit.
bool columnWindowTooDense(const SwathDescriptor& swath, unsigned windowGroups, uint32_t limit);

// Splits the swath buffer into two checkerboard halves over pairs of groups:
// the even groups keep 0xAA and the odd 0x55, the rest moves to `copy`. The
// walk covers copySize / bGroupBytes − 2 groups; false (nothing split) when
// there is no copy or the swath reaches past the walk.
bool splitColumnsCheckerboard(SwathDescriptor& swath, uint8_t* copy, uint32_t copySize);

}  // namespace qv::formatter
