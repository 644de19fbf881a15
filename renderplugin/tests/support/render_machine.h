// What the rendering tests' machines need besides a printer: the model's
// colour-data libraries in the driver files directory.
#pragma once

#include <string>

#include "platform/test_machine.h"

namespace qv::render::testing {

// Copies "qv<prefix>clr0.dll" … "clr3.dll" of the build's driver folder
// that exist into the machine's driver files directory.
void installColourData(const platform::ScopedMachine& machine, const std::string& prefix);

}  // namespace qv::render::testing
