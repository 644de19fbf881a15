// The density protection both protocol-A writers share: a swath whose dots in
// any window of 600 groups pass the pen's limit is printed in two halves, each
// with alternate bits of alternate groups, the second half from a copy.
#pragma once

#include <cstdint>

#include "command_writer.h"

namespace qv::formatter {

inline constexpr uint32_t kBlackWindowDots = 62400;  // 300 × 208
inline constexpr uint32_t kOtherWindowDots = 57600;  // 300 × 192
inline constexpr unsigned kDensityWindowGroups = 600;

// Colour swaths are never too dense.
bool swathTooDense(const SwathDescriptor& swath);

// Moves half of the swath's bits into `copy` (at the same offsets as in the
// swath's buffer); `size` is the usable size of both buffers. False, and the
// swath untouched, when there is no copy or the swath does not fit.
bool splitSwathInto(SwathDescriptor& swath, uint8_t* copy, uint32_t size);

}  // namespace qv::formatter
