#include "support/setup_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/registry_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_dump.h"
#include "platform/locale_info.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "platform/lasterror.h"
#include "platform/system_info.h"
#include "platform/testing/switches.h"

namespace qv::setup::testing {

namespace fs = std::filesystem;

std::string readHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string registryText(const std::string& key, const char* value) {
  char buffer[kRegistryValueBytes] = {};
  return CRegistry::GetValue(key.c_str(), value, buffer, HKEY_LOCAL_MACHINE) == 0 ? buffer : "(missing)";
}

DWORD registryNumber(const std::string& key, const char* value) {
  DWORD n = 0xDEADBEEF;
  CRegistry::GetValue(key.c_str(), value, &n, HKEY_LOCAL_MACHINE);
  return n;
}

namespace {

constexpr LCID kBaseUserLcid = 0x0409;
constexpr LCID kBaseSystemLcid = 0x0407;

}  // namespace

void prepareBaseMachine(const std::vector<const char16_t*>& ports) {
  SYSTEMTIME at{};
  at.wYear = 2026;
  at.wMonth = 3;
  at.wDay = 14;
  at.wHour = 14;
  at.wMinute = 3;
  at.wSecond = 59;
  qv::platform::clock::stopClockAt(at);
  qv::platform::locale::setDefaultLcids(kBaseUserLcid, kBaseSystemLcid);
  qv::platform::system::resetOsProfile();
  ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
  // A machine prepared before (a second run on it) has its ports already.
  for (const char16_t* port : ports)
    ASSERT_TRUE(qv::platform::spooler::addPort(port) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                                "C:\\Program Files", HKEY_LOCAL_MACHINE),
            0u);
}

void addDevicesLine(const std::string& printer, const std::string& port) {
  ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", printer.c_str(),
                                ("winspool," + port).c_str(), HKEY_CURRENT_USER),
            0u);
}

void addOtherPrinter(qv::platform::ScopedMachine& machine) {
  namespace sp = qv::platform::spooler;
  for (const char16_t* port : {u"COM1:", u"LPT1:"}) {
    if (!sp::addPort(port)) {
      ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    }
  }
  sp::PrinterSpec p;
  p.name = p.driver = qv::platform::utf8ToUtf16(kOtherPrinter);
  p.port = u"LPT1:";
  ASSERT_TRUE(sp::addPrinterDriver(sp::DriverSpec(p.driver)));
  ASSERT_TRUE(sp::addPrinter(p));
  addDevicesLine(kOtherPrinter, "LPT1:");
  machine.writeFile("C:\\WINDOWS\\WIN.INI", "[windows]\r\nload=\r\nrun=\r\n");
}

void shareBaseLocaleWithChildren() {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", kBaseUserLcid);
  setenv("QV_USER_LCID", text, 1);
  std::snprintf(text, sizeof text, "%04X", kBaseSystemLcid);
  setenv("QV_SYSTEM_LCID", text, 1);
}

void copyMedium(qv::platform::ScopedMachine& machine, const std::string& mediumDir) {
  for (const auto& entry : fs::recursive_directory_iterator(mediumDir)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), mediumDir).string();
    for (char& c : relative)
      if (c == '/') c = '\\';
    machine.writeFile("D:\\" + relative, readHost(entry.path().string()));
  }
}

void installFakeLibraries(qv::platform::ScopedMachine& machine, const std::string& fakesDir,
                          const std::vector<const char*>& names) {
  for (const char* name : names)
    fs::copy_file(fakesDir + "/" + name + ".so", machine.writeFile(std::string("D:\\data\\") + name + ".dll", ""),
                  fs::copy_options::overwrite_existing);
}

void addSystemLeftovers(qv::platform::ScopedMachine& machine) {
  ASSERT_TRUE(fs::create_directories(machine.hostPath("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3")));
  HKEY store = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Daltrop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &store,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(store);
}

std::string dumpWithoutTemp() {
  qv::platform::testing::DumpOptions options;
  options.skipFolders = {qv::platform::testing::kTempFolder};
  return qv::platform::testing::dumpMachine(options);
}

std::string dumpDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::vector<std::string> la, lb;
  for (std::string l; std::getline(sa, l);) la.push_back(l);
  for (std::string l; std::getline(sb, l);) lb.push_back(l);
  std::string out;
  for (const auto& l : la)
    if (std::find(lb.begin(), lb.end(), l) == lb.end()) out += "- " + l + "\n";
  for (const auto& l : lb)
    if (std::find(la.begin(), la.end(), l) == la.end()) out += "+ " + l + "\n";
  return out;
}

}  // namespace qv::setup::testing
