#include "support/test_machine_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::drv::testing {

void setPrinterString(const std::u16string& printer, const std::u16string& value, std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  ASSERT_TRUE(platform::spooler::setPrinterData(printer, value, 1 /* REG_SZ */, bytes));
}

void addTestPrinter(const TestPrinter& p) {
  platform::spooler::addPort(p.port);  // may exist already
  platform::spooler::PrinterSpec spec;
  spec.name = p.name;
  spec.port = p.port;
  spec.driver = p.driver;
  spec.serverName = p.serverName;
  spec.attributes = p.attributes;
  ASSERT_TRUE(platform::spooler::addPrinter(spec));
  if (p.friendlyName) setPrinterString(p.name, u"OriginalFriendlyName", *p.friendlyName);
}

}  // namespace qv::drv::testing
