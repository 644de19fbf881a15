#include "masks/mask_factory.h"

#include "masks/checker_masks.h"
#include "masks/directional_diagonal3_mask.h"
#include "masks/pattern_masks.h"
#include "global_memory.h"

namespace qv::formatter {

PassMask* NewPassMask(MaskKind kind) {
  switch (kind) {
    case MaskKind::Checker: return globalNew<CheckerMask>();
    case MaskKind::Diagonal3: return globalNew<Diagonal3Mask>();
    case MaskKind::Diagonal4: return globalNew<Diagonal4Mask>();
    case MaskKind::Diagonal6: return globalNew<Diagonal6Mask>();
    case MaskKind::Dense3: return globalNew<Dense3Mask>();
    case MaskKind::AltChecker: return globalNew<AltCheckerMask>();
    case MaskKind::DirectionalDiagonal3: return globalNew<DirectionalDiagonal3Mask>();
    case MaskKind::SwathPairChecker: return globalNew<SwathPairCheckerMask>();
    case MaskKind::InvertedSwathPairChecker: return globalNew<InvertedSwathPairCheckerMask>();
    case MaskKind::Full: break;
  }
  return globalNew<FullMask>();
}

void DeletePassMask(PassMask* mask) { globalDelete(mask); }

}  // namespace qv::formatter
