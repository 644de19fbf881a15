#include "support/cartridge_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "drvcommon/printer_store.h"
#include "platform/registry.h"
#include "platform/registry_ansi.h"
#include "platform/process.h"
#include "support/test_machine_printers.h"

namespace qv::ui::testing {
namespace {

constexpr char kDriverFilesDir[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

void setClassesDefault(const std::u16string& key, const std::u16string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const auto* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  EXPECT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, bytes, static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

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
  browserHost_ = machine_.writeFile(kBrowserPath,
                                    "#!/bin/sh\n"
                                    "group=$(cut -d' ' -f5 /proc/$$/stat)\n"
                                    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"group $group of $$\"; }"
                                    " > \"$QV_MACHINE/browser.txt\"\n");
  std::filesystem::permissions(browserHost_, std::filesystem::perms::owner_all);
  setClassesDefault(u".htm", u"QvPage");
  setClassesDefault(u"QvPage\\shell\\open\\command", openCommand);
  if (known) setClassesDefault(u"Applications\\IEXPLORE.EXE\\shell\\Open\\command", u"\"C:\\Browser\\browser.exe\" %1");
}

std::vector<std::string> CartridgeMachine::browserRecord() const {
  std::ifstream in(machine_.root() + "/browser.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void CartridgeMachine::awaitLaunchesEnded() const {
  constexpr DWORD kMaxWaitMs = 60000;
  for (const platform::process::Started& s : platform::process::started())
    EXPECT_TRUE(platform::process::waitForChild(s.processId, kMaxWaitMs)) << "the program " << s.processId << " did not end";
}

}  // namespace qv::ui::testing
