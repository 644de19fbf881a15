// Creates and deletes pass masks on the global heap. Each print-mode
// configuration maps its own mask codes to these kinds (the codes differ by
// model); the masks themselves are the same everywhere.
#pragma once

#include <cstdint>

#include "masks/pass_mask.h"

namespace qv::formatter {

enum class MaskKind : uint8_t {
  Full,
  Checker,
  Diagonal3,
  Diagonal4,
  Diagonal6,
  Dense3,
  AltChecker,
  DirectionalDiagonal3,
  SwathPairChecker,
  InvertedSwathPairChecker,
};

// A new mask of that kind, or null when the allocation fails.
PassMask* NewPassMask(MaskKind kind);
// Deletes a mask made by NewPassMask; null is ignored.
void DeletePassMask(PassMask* mask);

}  // namespace qv::formatter
