// The machine's local printers as the spooler host needs them.
#pragma once

#include <string>
#include <vector>

namespace qv::spooler {

struct PrinterRow {
  std::u16string name, port, driver;
};

// In the order they were added; empty when there are none or the machine
// cannot be read.
std::vector<PrinterRow> localPrinters();

}  // namespace qv::spooler
