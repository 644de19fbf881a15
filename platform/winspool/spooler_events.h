// The spooler's events to a driver's UI library.
#pragma once

#include <string>

namespace qv::platform::spooler {

// PRINTER_EVENT_INITIALIZE for a printer just added, when its driver is
// installed with a UI library; nothing otherwise.
void raisePrinterInitialize(const std::u16string& printer, const std::u16string& driver);

}  // namespace qv::platform::spooler
