// The running system as a test machine describes it: version, WOW64,
// language, administrator, services, the spooler's ANSI lists, the clock,
// built-in system libraries and ANSI message boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/modules.h"
#include "platform/services.h"
#include "platform/machine/spooler_admin.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/system_info.h"
#include "platform/process.h"
#include "platform/setup_api.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

class SystemTest : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void TearDown() override {
    system::resetOsProfile();
    system::setAdministrator(-1);
    system_modules::resetMissing();
    system_modules::setPendingInstallWaits(0);
    services::removeAllServices();
    clock::runClock();
    locale::setDefaultLcids(0, 0);
  }
};

TEST_F(SystemTest, VersionFollowsTheProfileAndTheStructureSize) {
  system::OsProfile p;
  p.major = 5;
  p.minor = 2;
  p.build = 3790;
  p.servicePack = "Service Pack 1";
  p.productType = VER_NT_SERVER;
  p.suiteMask = VER_SUITE_TERMINAL;
  p.wow64 = true;
  system::setOsProfile(p);

  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(ex.dwMajorVersion * 100 + ex.dwMinorVersion, 502u);
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(ex.wProductType, VER_NT_SERVER);
  EXPECT_EQ(ex.wSuiteMask, VER_SUITE_TERMINAL);

  OSVERSIONINFOA plain{};
  plain.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&plain));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Old systems refuse the extended query but answer the plain one.
  p.extendedQuery = false;
  system::setOsProfile(p);
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  plain.dwOSVersionInfoSize = sizeof plain;
  EXPECT_TRUE(GetVersionExA(&plain));

  BOOL wow = FALSE;
  EXPECT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
  EXPECT_TRUE(wow);
  EXPECT_FALSE(IsWow64Process(nullptr, &wow));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SystemTest, LanguageAndAdministratorAreSettable) {
  locale::setDefaultLcids(0x0409, 0x10407);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
  system::setAdministrator(0);
  EXPECT_FALSE(IsUserAnAdmin());
  system::setAdministrator(1);
  EXPECT_TRUE(IsUserAnAdmin());
}

SERVICE_STATUS status(DWORD state, DWORD checkPoint, DWORD waitHint) {
  SERVICE_STATUS s{};
  s.dwCurrentState = state;
  s.dwCheckPoint = checkPoint;
  s.dwWaitHint = waitHint;
  return s;
}

TEST_F(SystemTest, ServicesWalkTheirScriptedStatuses) {
  services::ScriptedService spooler;
  spooler.afterStart = {status(SERVICE_START_PENDING, 1, 2000), status(SERVICE_START_PENDING, 2, 2000),
                        status(SERVICE_RUNNING, 0, 0)};
  services::defineService("Spooler", spooler);
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  EXPECT_EQ(OpenServiceA(scm, "NoSuch", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  SC_HANDLE svc = OpenServiceA(scm, "SPOOLER", SERVICE_ALL_ACCESS);
  ASSERT_NE(svc, nullptr);

  SERVICE_STATUS s{};
  EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &s));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  ASSERT_TRUE(StartServiceA(svc, 0, nullptr));
  std::vector<DWORD> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(QueryServiceStatus(svc, &s));
    seen.push_back(s.dwCurrentState * 10 + s.dwCheckPoint);
  }
  EXPECT_EQ(seen, (std::vector<DWORD>{21, 22, 40, 40}));
  EXPECT_FALSE(StartServiceA(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &s));
  EXPECT_EQ(s.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(services::callsOf("spooler").starts, 2);
  EXPECT_TRUE(CloseServiceHandle(svc));
  EXPECT_FALSE(CloseServiceHandle(svc));
  EXPECT_TRUE(CloseServiceHandle(scm));
}

template <typename Record>
std::vector<uint8_t> enumerate(const std::function<BOOL(LPBYTE, DWORD, LPDWORD, LPDWORD)>& call, DWORD& count) {
  DWORD needed = 0;
  count = 99;
  EXPECT_FALSE(call(nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  std::vector<uint8_t> buffer(needed);
  if (needed > 0) {
    EXPECT_FALSE(call(buffer.data(), needed - 1, &needed, &count));
  }
  EXPECT_TRUE(call(buffer.data(), needed, &needed, &count));
  EXPECT_GE(buffer.size(), count * sizeof(Record));
  return buffer;
}

TEST_F(SystemTest, SpoolerListsPortsPrintersAndDriversInAnsi) {
  for (const char16_t* port : {u"LPT1:", u"USB001", u"FILE:"}) ASSERT_TRUE(spooler::addPort(port));
  spooler::PrinterSpec printer;
  printer.name = u"Quorvin KD";
  printer.port = u"USB001";
  printer.driver = u"Quorvin KD Driver";
  ASSERT_TRUE(spooler::addPrinter(printer));
  spooler::DriverSpec driver;
  driver.name = u"Quorvin KD Driver";
  driver.driverPath = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\UNIDRV.DLL";
  ASSERT_TRUE(spooler::addPrinterDriver(driver));
  EXPECT_FALSE(spooler::addPrinterDriver(driver));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  DWORD count = 0;
  std::vector<uint8_t> ports = enumerate<PORT_INFO_2A>(
      [](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) { return EnumPortsA(nullptr, 2, b, s, n, r); }, count);
  ASSERT_EQ(count, 3u);
  const auto* p2 = reinterpret_cast<const PORT_INFO_2A*>(ports.data());
  EXPECT_STREQ(p2[0].pPortName, "LPT1:");
  EXPECT_STREQ(p2[2].pPortName, "FILE:");
  std::vector<uint8_t> ports1 = enumerate<PORT_INFO_1A>(
      [](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) { return EnumPortsA(nullptr, 1, b, s, n, r); }, count);
  EXPECT_STREQ(reinterpret_cast<const PORT_INFO_1A*>(ports1.data())[1].pName, "USB001");

  std::vector<uint8_t> printers = enumerate<PRINTER_INFO_2A>(
      [](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, s, n, r);
      },
      count);
  ASSERT_EQ(count, 1u);
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(printers.data());
  EXPECT_STREQ(pi->pPrinterName, "Quorvin KD");
  EXPECT_STREQ(pi->pDriverName, "Quorvin KD Driver");
  EXPECT_STREQ(pi->pPortName, "USB001");

  std::vector<uint8_t> drivers = enumerate<DRIVER_INFO_3A>(
      [](LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) { return EnumPrinterDriversA(nullptr, nullptr, 3, b, s, n, r); },
      count);
  ASSERT_EQ(count, 1u);
  const auto* di = reinterpret_cast<const DRIVER_INFO_3A*>(drivers.data());
  EXPECT_STREQ(di->pName, "Quorvin KD Driver");
  EXPECT_STREQ(di->pEnvironment, "Windows NT x86");
  EXPECT_EQ(di->pDependentFiles[0], '\0');

  DWORD needed = 0;
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  char arm[] = "Windows NT ARM";
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, arm, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
  EXPECT_FALSE(EnumPortsA(nullptr, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SystemTest, AStoppedClockMovesOnlyBySleepsAndKnowsTheWeekday) {
  SYSTEMTIME at{};
  at.wYear = 2026;
  at.wMonth = 12;
  at.wDay = 31;
  at.wHour = 23;
  at.wMinute = 59;
  at.wSecond = 59;
  at.wMilliseconds = 500;
  clock::stopClockAt(at);
  const DWORD ticks = GetTickCount();
  Sleep(600000);  // ten minutes, at once
  EXPECT_EQ(GetTickCount() - ticks, 600000u);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2027);
  EXPECT_EQ(now.wMonth, 1);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wDayOfWeek, 5);  // a Friday
  EXPECT_EQ(now.wHour * 10000 + now.wMinute * 100 + now.wSecond, 959);  // 00:09:59
  EXPECT_EQ(now.wMilliseconds, 500);
}

using InstallWait = DWORD (*)(DWORD);

TEST_F(SystemTest, SystemLibrariesAreBuiltInAndFunctionsCanGoMissing) {
  // A file named like a system library in the current folder or the driver
  // folder is never what the name loads.
  machine.writeFile("C:\\SetupAPI.dll", "planted");
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(machine.hostPath("C:\\"));
  for (const char* name : {"Setupapi.dll", "SETUPAPI.DLL", "setupapi"}) {
    SCOPED_TRACE(name);
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "CMP_WaitNoPendingInstallEvents"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "SetupGetLineByIndexA"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(LoadLibraryA("C:\\SetupAPI.dll"), nullptr);  // a path with a system name is refused too
  EXPECT_EQ(LoadLibraryA("gdi32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  system_modules::setFunctionMissing("KERNEL32.DLL", "IsWow64Process", true);
  EXPECT_EQ(GetProcAddress(kernel, "IsWow64Process"), nullptr);
  system_modules::setFunctionMissing("kernel32", "IsWow64Process", false);
  EXPECT_NE(GetProcAddress(kernel, "IsWow64Process"), nullptr);
  FreeLibrary(kernel);

  system_modules::setLibraryMissing("setupapi.dll", true);
  EXPECT_EQ(LoadLibraryA("SetupAPI.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(SystemTest, PendingInstallWaitsAnswerFromTheScriptWithoutSleeping) {
  SYSTEMTIME at{};
  at.wYear = 2026;
  at.wMonth = 1;
  at.wDay = 1;
  clock::stopClockAt(at);
  const DWORD ticks = GetTickCount();
  HMODULE m = LoadLibraryA("SetupAPI.dll");
  auto wait = reinterpret_cast<InstallWait>(reinterpret_cast<void (*)()>(GetProcAddress(m, "CMP_WaitNoPendingInstallEvents")));
  ASSERT_NE(wait, nullptr);
  system_modules::setPendingInstallWaits(2);
  EXPECT_EQ(wait(1000), WAIT_TIMEOUT);
  EXPECT_EQ(wait(1000), WAIT_TIMEOUT);
  EXPECT_EQ(wait(1000), WAIT_OBJECT_0);
  EXPECT_EQ(system_modules::pendingInstallWaitCalls(), 3);
  EXPECT_EQ(GetTickCount() - ticks, 2000u);
  FreeLibrary(m);
}

TEST_F(SystemTest, LibraryPathsLoadTheFileTheyName) {
  // A helper library beside a program keeps its ".dll" name.
  const std::string dll = machine.writeFile("C:\\Setup\\data\\qxhelper.dll", "");
  std::filesystem::copy_file(QV_TEST_PLUGIN, dll, std::filesystem::copy_options::overwrite_existing);
  HMODULE m = LoadLibraryA("C:\\setup\\DATA\\QXHELPER.DLL");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetProcAddress(m, "qvTestPluginAnswer"), nullptr);
  FreeLibrary(m);

  struct Case {
    const char* path;
    DWORD error;
  };
  const std::string unresolved = machine.writeFile("C:\\Setup\\data\\qxbroken.dll", "");
  std::filesystem::copy_file(QV_UNRESOLVED_PLUGIN, unresolved, std::filesystem::copy_options::overwrite_existing);
  machine.writeFile("C:\\Setup\\data\\qxtext.dll", "not a library");
  const Case cases[] = {{"C:\\Setup\\data\\qxmissing.dll", ERROR_MOD_NOT_FOUND},
                        {"C:\\Setup\\data\\qxbroken.dll", ERROR_PROC_NOT_FOUND},
                        {"C:\\Setup\\data\\qxtext.dll", ERROR_BAD_FORMAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadLibraryA(c.path), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(SystemTest, AnsiMessageBoxesGoToTheDialogHost) {
  dialogs::ScriptedAnswers answers({IDYES});
  EXPECT_EQ(MessageBoxA(nullptr, "Install now?", "Setup", MB_YESNO), IDYES);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, u"Install now?");
  EXPECT_EQ(answers.shown()[0].caption, u"Setup");
}

}  // namespace
}  // namespace qv::platform
