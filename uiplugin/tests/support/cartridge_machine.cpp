#include "support/cartridge_machine.h"

#include <gtest/gtest.h>

#include "drvcommon/printer_store.h"
#include "platform/process.h"
#include "support/test_machine_printers.h"

namespace qv::ui::testing {
namespace {

constexpr char kBrowserRecord[] = "browser.txt";
constexpr char kDriverFilesDir[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

}  // namespace

CartridgeMachine::CartridgeMachine(const std::u16string& port, DWORD attributes) {
  drv::testing::TestPrinter p;
  p.name = kCartPrinter;
  p.port = port;
  p.attributes = attributes;
  drv::testing::addTestPrinter(p);
}

void CartridgeMachine::setStore(DWORD left, DWORD right,
                                std::initializer_list<std::pair<const char16_t*, LONG>> levels) {
  ASSERT_TRUE(drv::WriteCartridgeTypes(kCartPrinter, nullptr, left, right));
  for (const auto& [name, value] : levels)
    ASSERT_TRUE(drv::WritePrinterValue(kCartPrinter, nullptr, name, static_cast<DWORD>(value)));
}

void CartridgeMachine::writeVendorIni(const std::string& entries) {
  machine_.writeFile(std::string(kDriverFilesDir) + "vendor.ini",
                     "[OEMFiles]\nOEMDriverName=Daltrop QV Inkjet\n" + entries);
}

void CartridgeMachine::registerBrowser(const std::u16string& openCommand, bool known) {
  // A program of the machine: it notes how it was started and ends.
  browserHost_ = machine_.writeArgumentRecorder(kBrowserPath, kBrowserRecord);
  EXPECT_TRUE(machine_.setClassesDefault(u".htm", u"QvPage"));
  EXPECT_TRUE(machine_.setClassesDefault(u"QvPage\\shell\\open\\command", openCommand));
  if (known) {
    EXPECT_TRUE(machine_.setClassesDefault(u"Applications\\IEXPLORE.EXE\\shell\\Open\\command",
                                           u"\"C:\\Browser\\browser.exe\" %1"));
  }
}

std::vector<std::string> CartridgeMachine::browserRecord() const { return machine_.readLines(kBrowserRecord); }

void CartridgeMachine::awaitLaunchesEnded() const {
  constexpr DWORD kMaxWaitMs = 60000;
  for (const platform::process::Started& s : platform::process::started())
    EXPECT_TRUE(platform::process::waitForChild(s.processId, kMaxWaitMs)) << "the program " << s.processId << " did not end";
}

}  // namespace qv::ui::testing
