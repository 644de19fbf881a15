// A printer of one model in the machine, made on first use: the port, the
// model's driver (its UI library fills the new printer's store), the
// model's data files (colour data, maintenance command files) in the driver
// files directory and the printer.
#pragma once

#include <string>

#include "models/model.h"
#include "platform/types.h"

namespace qv::unidrv {

// The port of a model's printer, unless a printer of another model holds it
// (the next free USB port then).
inline constexpr char16_t kModelPrinterPort[] = u"USB001";

// "QV kd": the printer a command uses for a model when none is named.
std::u16string defaultPrinterName(const ModelDescriptor& model);

// The model whose UI library ("qv<m>ui.dll") the printer's driver names;
// null with a message for an unknown printer or a driver of no model.
const ModelDescriptor* modelOfPrinter(const std::u16string& printer, std::string* error);

// Adds what is missing for `printer` and leaves what exists. `driverDir`
// holds the deliverables and colour data (the module loader's $QV_DRIVER_DIR).
// False with a message naming the step that failed; a printer under the name
// whose driver is not of the model (by name or by its UI library) is refused.
// `added`, when given, says whether this call added the printer.
bool ensureModelPrinter(const ModelDescriptor& model, const std::u16string& printer, const std::string& driverDir,
                        std::string* error, bool* added = nullptr);

// Has a running spooler open the printer's port through its monitor. A
// spooler opens the ports of the printers it found when it started; a
// printer added since gets its port when someone reads its printer data
// "Load Language Monitor" (the value itself does not exist), else its jobs
// wait for ever. Returns once the port is open.
void openPortInRunningSpooler(const std::u16string& printer);

}  // namespace qv::unidrv
