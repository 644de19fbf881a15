// What the rendering tests' machines need besides a printer: the model's
// colour-data libraries in the driver files directory, and the device the
// framework host enables.
#pragma once

#include <string>

#include "platform/machine/test_machine.h"
#include "unidrv/render_host.h"

namespace qv::render::testing {

// Copies "qv<prefix>clr0.dll" … "clr3.dll" of the build's driver folder
// that exist into the machine's driver files directory.
void installColourData(const platform::ScopedMachine& machine, const std::string& prefix);

// A Letter sheet at 600 dpi, an eighth of an inch in, in colour on plain
// paper, portrait; `printable` is the area the pages' bands cover.
unidrv::DeviceSetup letterDevice(const std::u16string& printer, SIZEL printable);

}  // namespace qv::render::testing
