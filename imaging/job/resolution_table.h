// The render and print resolutions of each print quality.
#pragma once

#include "job/core_enums.h"
#include "models/model.h"

namespace qv::imaging {

struct Resolution_Row {
  DWORD renderX, renderY, printX, printY;
};

// The row of the quality (a value past Even_Better gives zeros). The glossy
// set, which prints at twice the density, exists in family A only.
Resolution_Row Resolution_For(const ModelDescriptor& model, DWORD quality, bool glossySet);

}  // namespace qv::imaging
