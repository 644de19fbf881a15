// The tests' own reading of a record's quality code, kept apart from the
// formatter's table so that the two check each other.
#pragma once

#include "platform/types.h"

namespace qv::formatter::testing {

// Printer dots per 1/300-inch pixel of a line at this quality code: a plane
// of a line is ⌈width / 8⌉ × this many bytes.
inline BYTE multiplierOf(BYTE quality) {
  switch (quality) {
    case 0:
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
    case 4:
      return 4;
    case 5:
      return 8;
    case 6:
      return 16;
    default:
      return 2;
  }
}

}  // namespace qv::formatter::testing
