// A throwaway machine with printers in its spooler, for the support
// library's tests.
#pragma once

#include <optional>
#include <string>

#include "platform/spooler.h"
#include "platform/machine/test_machine.h"

namespace qv::drv::testing {

struct TestPrinter {
  std::u16string name = u"QV Printer";
  std::u16string port = u"USB001";
  std::u16string driver = u"Daltrop QV Inkjet";
  // Stored without a terminator, as the UI plug-in stores it; none: no value.
  std::optional<std::u16string> friendlyName = u"Daltrop QV Inkjet USB001";
  std::u16string serverName;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
};

// Adds the printer (and its port); fails the running test when it cannot.
void addTestPrinter(const TestPrinter& p);
void setPrinterString(const std::u16string& printer, const std::u16string& value, std::u16string_view text);

}  // namespace qv::drv::testing
