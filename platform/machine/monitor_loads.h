// The reader's side of "Load Language Monitor" (monitor_loads.cpp).
#pragma once

#include <cstdint>

namespace qv::platform::spooler {

// Asks the running spooler host to open the printer's port through its
// language monitor and waits until it has (or is gone); nothing without one.
void loadPrinterMonitor(int64_t printer);

}  // namespace qv::platform::spooler
