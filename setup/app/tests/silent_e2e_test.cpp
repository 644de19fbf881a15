// The setup program as a process of its own, started from the medium in
// drive D: (D:\Setup.exe) with the helper stand-ins beside it: silent
// install, reinstall and uninstall.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/registry_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/handles.h"
#include "platform/machine/machine_dump.h"
#include "platform/machine/spooler_admin.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"
#include "installer_keys.h"

namespace {

using qv::setup::testing::readHost;
using qv::setup::testing::dumpDifference;
using qv::setup::testing::dumpWithoutTemp;

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;

using installer_keys::kInstalled;
using installer_keys::kInstalling;
constexpr const char* kDestination = "C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program";
constexpr const char* kMutexName = "Quorvin Printer Installer Program Installer Program";
constexpr DWORD kRunTimeoutMs = 60000;

const std::pair<const char*, const char*> kStandIns[] = {
    {"qxrun.so", "D:\\data\\qxrun.dll"},     {"qxutil.so", "D:\\data\\qxutil.dll"},
    {"qxdiag.so", "D:\\data\\qxdiag.dll"},   {"qxNetMan.so", "D:\\data\\qxNetMan.dll"},
    {"qxpre.so", "D:\\data\\qxpre.dll"},     {"qxDelAll", "D:\\data\\qxDelAll.exe"},
};

std::string text(const std::string& key, const char* value) { return qv::setup::testing::registryText(key, value); }
DWORD number(const std::string& key, const char* value) { return qv::setup::testing::registryNumber(key, value); }

bool keyExists(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// A machine with Windows XP, its system folder, three ports, Program Files
// holding another product (its files and its uninstall entry) and the medium in D:.
class SilentRuns : public ::testing::Test {
 public:
  ScopedMachine machine;

  void SetUp() override {
    ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
    for (const char16_t* port : {u"LPT1:", u"USB001", u"FILE:"}) ASSERT_TRUE(qv::platform::spooler::addPort(port));
    ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                                  "C:\\Program Files", HKEY_LOCAL_MACHINE),
              0u);
    ASSERT_EQ(CRegistry::SetValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Viewer",
                                  "DisplayName", "Other Viewer", HKEY_LOCAL_MACHINE),
              0u);
    machine.writeFile("C:\\Program Files\\Other\\viewer.exe", "another product");
    machine.writeFile("C:\\WINDOWS\\system32\\kernel32.dll", "the system");
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    for (const auto& [file, where] : kStandIns) copyHost(std::string(QV_SETUP_FAKES) + "/" + file, where);
    copyHost(QV_SETUP_PROGRAM, "D:\\Setup.exe");
    // The installer stand-in takes the driver's files from the built deliverables.
    ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
    // Printers are the installer library's work here; a shortcut the
    // uninstall keeps would stay behind.
    edit("D:\\Setup.dat", "DEVICE_INSTALL = 0x1", "DEVICE_INSTALL = 0");
    std::string data = readHost(machine.hostPath("D:\\Setup.dat"));
    if (const size_t at = data.find("SHORTCUT.MANUAL\n"); at != std::string::npos) {
      data.erase(at, std::strlen("SHORTCUT.MANUAL\n"));
      machine.writeFile("D:\\Setup.dat", data);
    }
  }

  void copyHost(const std::string& host, const char* windowsPath) {
    const std::string at = machine.writeFile(windowsPath, "");
    fs::copy_file(host, at, fs::copy_options::overwrite_existing);
    fs::permissions(at, fs::perms::owner_exec, fs::perm_options::add);
  }

  void edit(const char* file, const std::string& from, const std::string& to) {
    std::string content = readHost(machine.hostPath(file));
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    machine.writeFile(file, content);
  }

  // Runs D:\Setup.exe with the parameters to its end, which must give
  // `exitCode`; its process id.
  DWORD run(const char* parameters, DWORD exitCode = 0) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "D:\\Setup.exe";
    info.lpParameters = parameters;
    EXPECT_TRUE(ShellExecuteExA(&info)) << GetLastError();
    if (!info.hProcess) return 0;
    const DWORD id = GetProcessId(info.hProcess);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kRunTimeoutMs), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, exitCode) << parameters;
    CloseHandle(info.hProcess);
    return id;
  }

  // The log of the n-th run (Setup.exe.log, then Setup.exe0.log ...).
  std::string log(int n) const {
    const std::string name = n == 0 ? "Setup.exe.log" : "Setup.exe" + std::to_string(n - 1) + ".log";
    return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\" + name));
  }

  std::string journal() const { return readHost(machine.root() + "/helper_journal.txt"); }

  // Waits for a line of the journal that a process started without waiting writes.
  bool awaitJournal(const std::string& line) const {
    for (int i = 0; i < 500; ++i) {
      if (journal().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void setResult(const char* name, DWORD value) {
    ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", name, value, HKEY_LOCAL_MACHINE), 0u);
  }

  void TearDown() override {
    if (heldMutex) CloseHandle(heldMutex);
  }

  HANDLE heldMutex = nullptr;  // another copy's, while a case holds it
};

TEST_F(SilentRuns, InstallThenUninstallLeavesTheMachineAsItWas) {
  // The uninstall takes the driver and its files, not what the system had.
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addSystemLeftovers(machine));
  const std::string before = dumpWithoutTemp();
  // A run that ended half-way left an uninstall's setup type behind.
  ASSERT_EQ(CRegistry::SetValue(kInstalling, "Setup_Type", 2, HKEY_LOCAL_MACHINE), 0u);

  run("/S");
  const std::string installLog = log(0);
  EXPECT_FALSE(keyExists(kInstalling));
  EXPECT_EQ(text(kInstalled, "Dest_Dir"), kDestination);
  EXPECT_EQ(text(kInstalled, "MDL"), "KD Series");
  for (const char* item : {"PRINTER_KD", "STATUS_MONITOR", "USER_MANUAL"}) {
    SCOPED_TRACE(item);
    const std::string key = std::string(kInstalled) + "\\Items\\" + item;
    EXPECT_EQ(number(key, "InstallNow"), 2u);
    const std::string call = std::string("]  Call MyInstall(0,") + kInstalling + "," + kInstalling + "\\Items\\" +
                             item + ",0)\r\n";
    EXPECT_NE(installLog.find(call), std::string::npos) << call;
    EXPECT_NE(journal().find(std::string("InstCmd|") + item + "|"), std::string::npos);
  }
  for (const char* name : {"Quorvin KD Printer Driver", "Status Monitor", "User Manual"})
    EXPECT_NE(installLog.find(std::string("]   ") + name + " Installation/ReInstallation/Uninstallation ==> Success"),
              std::string::npos)
        << name;
  EXPECT_NE(journal().find("InstCmd|STATUS_MONITOR|D:\\data\\Monitor\\qxsmsetup.exe|/S /LANG=EN"),
            std::string::npos);
  const std::string shortcut = std::string(kInstalled) + "\\Shortcut\\SHORTCUT.README";
  EXPECT_EQ(text(shortcut, "Name"), "Read me");
  EXPECT_TRUE(fs::exists(machine.hostPath(text(shortcut, "Shortcut_Path"))));
  const std::string history = std::string(kInstalled) + "\\InstHistory";
  EXPECT_GE(number(history, "NumOfFiles"), 3u);
  EXPECT_GE(number(history, "NumOfKeys"), 3u);
  EXPECT_EQ(number(history, "NumOfShortcuts"), 1u);
  EXPECT_TRUE(fs::exists(machine.hostPath(std::string(kDestination) + "\\Monitor\\help\\qxsm.hlp")));
  EXPECT_TRUE(fs::exists(machine.hostPath("C:\\WINDOWS\\system32\\qxPRINTER_KD.dll")));
  // The printer's driver came with its data files, as qvadmin add-driver
  // brings them, so cleaning and alignment work on the printer the user made.
  for (const char* file : {"qvkdcln4.out", "qvkdalg4.out", "qvkdmcal.out", "qvkdclr1.dll"})
    EXPECT_TRUE(fs::exists(machine.hostPath(std::string("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\") + file)))
        << file;
  EXPECT_EQ(qv::platform::spooler::driverUiModule(u"Quorvin KD Series"), std::u16string(u"qvkdui.dll"));
  EXPECT_NE(dumpWithoutTemp(), before);

  const DWORD uninstaller = run("/S /U");
  const std::string uninstallLog = log(1);
  EXPECT_NE(uninstallLog.find(std::string(",") + kInstalling + "\\Items\\USER_MANUAL,1)\r\n"), std::string::npos);
  EXPECT_NE(uninstallLog.find("]   User Manual Installation/ReInstallation/Uninstallation ==> Success"),
            std::string::npos);
  char started[512];
  std::snprintf(started, sizeof started, "qxDelAll|/P\"%s\\Install\" /I0x%x", kDestination, uninstaller);
  EXPECT_TRUE(awaitJournal(started)) << started << "\n" << journal();
  const std::string after = dumpWithoutTemp();
  EXPECT_EQ(after, before) << dumpDifference(before, after);
}

// A destination the user already had: the uninstall takes what the install
// copied and made, and leaves the files the user keeps beside and inside
// the install folder, with the folders holding them.
TEST_F(SilentRuns, AnUninstallTakesOnlyWhatTheInstallMade) {
  machine.writeFile("C:\\Data\\Install\\mine.doc", "mine");
  machine.writeFile("C:\\Data\\beside.doc", "beside");
  run("/S /A\"C:\\Data\"");
  ASSERT_EQ(text(kInstalled, "Dest_Dir"), "C:\\Data");
  ASSERT_TRUE(fs::exists(machine.hostPath("C:\\Data\\Install\\Setup.exe")));
  ASSERT_TRUE(fs::exists(machine.hostPath("C:\\Data\\Monitor\\help\\qxsm.hlp")));
  machine.writeFile("C:\\Data\\Monitor\\notes.doc", "written after the install");

  run("/S /U");
  EXPECT_EQ(readHost(machine.hostPath("C:\\Data\\Install\\mine.doc")), "mine");
  EXPECT_EQ(readHost(machine.hostPath("C:\\Data\\beside.doc")), "beside");
  EXPECT_EQ(readHost(machine.hostPath("C:\\Data\\Monitor\\notes.doc")), "written after the install");
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Data\\Install\\Setup.exe")));
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Data\\Monitor\\help")));
  EXPECT_FALSE(keyExists(kInstalled));
  const std::string uninstallLog = log(1);
  EXPECT_NE(uninstallLog.find("]  Folder kept, it is not empty [C:\\Data\\Monitor\\]"), std::string::npos)
      << uninstallLog;
}

// A destination the system cannot make as a folder (a name over 255
// characters, a path that leaves no room for a file) is refused: the
// install goes to the default destination and records that one.
TEST_F(SilentRuns, ADestinationTheSystemCannotMakeIsRefused) {
  const std::string tooLongName = "C:\\" + std::string(256, 'n');
  const std::string tooLongPath = "C:\\Printer\\" + std::string(200, 'p') + "\\" + std::string(40, 'q');
  int runs = 0;
  for (const std::string& destination : {tooLongName, tooLongPath}) {
    SCOPED_TRACE(destination.size());
    run(("/S /A\"" + destination + "\"").c_str());
    const std::string installLog = log(runs++);
    EXPECT_NE(installLog.find("]  Destination [" + destination + "] refused\r\n"), std::string::npos) << installLog;
    EXPECT_EQ(text(kInstalled, "Dest_Dir"), kDestination);
    EXPECT_TRUE(fs::exists(machine.hostPath(std::string(kDestination) + "\\Monitor\\help\\qxsm.hlp")));
    EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Printer")));
    run("/S /U");
    ++runs;
  }
}

// A line of the data file too long for the model (a description of 5000
// characters) is left out alone: the items after it install as before.
TEST_F(SilentRuns, AnOverlongLineLosesNoItemAfterIt) {
  edit("D:\\Setup.dat", "DESCRIPTION = The printer driver\n",
       "DESCRIPTION = The printer driver\nTOOLTIP = " + std::string(5000, 't') + "\n");
  run("/S");
  const std::string installLog = log(0);
  for (const char* name : {"Quorvin KD Printer Driver", "Status Monitor", "User Manual"})
    EXPECT_NE(installLog.find(std::string("]   ") + name + " Installation/ReInstallation/Uninstallation ==> Success"),
              std::string::npos)
        << name << "\n" << installLog;
  EXPECT_EQ(installLog.find("is invalid because"), std::string::npos) << installLog;
  EXPECT_EQ(text(kInstalled, "Dest_Dir"), kDestination);
}

// A file of the copy list that cannot be copied (a folder of its name is in
// the way) is named in the log; the other files are copied all the same.
TEST_F(SilentRuns, AFileThatCannotBeCopiedIsNamedInTheLog) {
  const std::string blocked = std::string(kDestination) + "\\Monitor\\qxsm.exe";
  ASSERT_TRUE(fs::create_directories(machine.hostPath(blocked + "\\in the way")));
  run("/S");
  const std::string installLog = log(0);
  size_t failed = 0;
  for (size_t at = installLog.find("]  Copy file fail ("); at != std::string::npos;
       at = installLog.find("]  Copy file fail (", at + 1))
    ++failed;
  EXPECT_EQ(failed, 1u) << installLog;
  EXPECT_NE(installLog.find("]  Copy file fail (D:\\data\\Monitor\\files\\qxsm.exe ==> " + blocked + ")\r\n"),
            std::string::npos)
      << installLog;
  EXPECT_TRUE(fs::is_directory(machine.hostPath(blocked + "\\in the way")));
  EXPECT_TRUE(fs::exists(machine.hostPath(std::string(kDestination) + "\\Monitor\\help\\qxsm.hlp")));
}

// A colon in the program's name makes every destination candidate
// (Program Files\MFG\PROGRAM_NAME is the only one here) a path no system
// takes: the silent install fails saying so, writes nothing anywhere, the
// medium's drive included, and exits 1.
TEST_F(SilentRuns, AnInstallWithEveryDestinationRefusedFailsAndWritesNothing) {
  edit("D:\\Setup.dat", "PROGRAM_NAME = Quorvin Printer Installer Program", "PROGRAM_NAME = Quorvin Installer: KD Series");
  const std::string before = dumpWithoutTemp();
  run("/S", 1);
  const std::string runLog = log(0);
  EXPECT_NE(runLog.find("]  Destination refused [C:\\Program Files\\Quorvin\\Quorvin Installer: KD Series]\r\n"),
            std::string::npos)
      << runLog;
  EXPECT_NE(runLog.find("]  No valid destination directory: every candidate was refused\r\n"), std::string::npos)
      << runLog;
  EXPECT_EQ(runLog.find("Call MyInstall"), std::string::npos) << runLog;
  EXPECT_EQ(dumpDifference(before, dumpWithoutTemp()), "");
  for (const char* medium : {"D:\\Install", "D:\\Monitor"})
    EXPECT_FALSE(fs::exists(machine.hostPath(medium))) << medium;
}

// With DEVICE_INSTALL on and the printer on USB001, the install ends by
// refreshing the devices and waiting for Plug and Play, keeping the
// system's new-hardware dialog in front after each further wait. A silent
// run marks no printer installed, so nothing is diagnosed.
TEST_F(SilentRuns, AConnectedPrinterIsRefreshedAndWaitedFor) {
  edit("D:\\Setup.dat", "DEVICE_INSTALL = 0", "DEVICE_INSTALL = 0x1");
  setResult("GetDevicePort", 1);
  qv::platform::system_modules::setPendingInstallWaits(3);
  run("/S");
  EXPECT_NE(log(0).find("]  Call SystemRefresh(QuorvinKD Series,VID_2F1A&PID_0107)\r\n"), std::string::npos)
      << log(0);
  // Three waits report a pending install, the fourth none.
  EXPECT_EQ(qv::platform::system_modules::pendingInstallWaitCalls(), 4);
  std::vector<std::string> utility;
  std::istringstream lines(journal());
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("SystemRefresh", 0) == 0 || l == "MySetForegroundNHWdDialog" || l.rfind("Diagnosis", 0) == 0)
      utility.push_back(l);
  EXPECT_EQ(utility, (std::vector<std::string>{"SystemRefresh|QuorvinKD Series|VID_2F1A&PID_0107",
                                               "MySetForegroundNHWdDialog", "MySetForegroundNHWdDialog"}));
}

struct Variant {
  const char* name;
  bool installFirst;
  std::function<void(SilentRuns&)> prepare;
  const char* parameters;
  std::vector<const char*> logged;
  std::vector<const char*> notLogged;
  bool installedAfter;
  bool installingAfter;  // runs that end early leave the variables start-up wrote
  DWORD exitCode;        // 1: the run did not do what it was asked
  // Whether the destination folder is there after the run, where it matters:
  // a run that installs nothing takes away the folders its start made.
  std::optional<bool> destinationAfter = std::nullopt;
};

const Variant kVariants[] = {
    {"FailedUninstallKeepsTheProduct", true, [](SilentRuns& t) { t.setResult("MyInstall.STATUS_MONITOR", 0); },
     "/S /U",
     {"]   Status Monitor Installation/ReInstallation/Uninstallation ==> Fail",
      "]   User Manual Installation/ReInstallation/Uninstallation ==> Success"},
     {"Type = CT_DELETE_ALL"},
     true, false, 1, true},
    {"UninstallOfNothingDeletesAll", false, nullptr, "/S /U", {"Call Command : Type = CT_DELETE_ALL"},
     {"Call MyInstall("}, false, false, 0, false},
    {"ReinstallWithoutCopyList", false,
     [](SilentRuns& t) {
       t.edit("D:\\Setup.dat", "COPY_FILE = MONITOR_FILES\n", "");
       t.edit("D:\\data\\qxinst.cmd", "[COPY_FILE_INFO]", "[NO_COPY_FILE_INFO]");
     },
     "/S /R", {"]  Copy file Initial fail!!"}, {"Call MyInstall("}, false, true, 1},
    // Every item excluded on this system: nothing is made for a product
    // that has no item, as the wizard's start ends such a run.
    {"NoValidItemInstallsNothing", false,
     [](SilentRuns& t) {
       t.edit("D:\\Setup.dat", "[ITEM_INFO]\nPRINTER_KD\nSTATUS_MONITOR\nUSER_MANUAL\n", "[ITEM_INFO]\n");
     },
     "/S", {"This Windows version is not supported.", "]  There is no valid item!!!"},
     {"Call MyInstall(", "CT_INSTALL_UPDATE", "Create Shorcut"}, false, true, 1, false},
    // A stray "=" among the items is no item, and hides none after it.
    {"AStrayLineAmongTheItemsHidesNone", false,
     [](SilentRuns& t) { t.edit("D:\\Setup.dat", "[ITEM_INFO]\n", "[ITEM_INFO]\n=\n"); }, "/S",
     {"]   Quorvin KD Printer Driver Installation/ReInstallation/Uninstallation ==> Success",
      "]   User Manual Installation/ReInstallation/Uninstallation ==> Success"},
     {"There is no valid item"}, true, false, 0},
    {"DeleteAllDoesNothing", false, nullptr, "/S /D", {"]  Parameter : /S /D"}, {"Call Command", "MyInstall"},
     false, true, 0, false},
    {"AnotherCopyHoldsTheMutex", false,
     [](SilentRuns& t) { t.heldMutex = CreateMutexA(nullptr, TRUE, kMutexName); }, "/S",
     {"]  There is a previous running instance of this application, so it is terminated."}, {"Call MyInstall("},
     false, true, 1},
    // Without /S the wizard would start, but the other copy has no window to bring up.
    {"WizardWhileAnotherCopyHasNoWindow", false,
     [](SilentRuns& t) { t.heldMutex = CreateMutexA(nullptr, TRUE, kMutexName); }, "/U",
     {"]  There is a previous running instance of this application, so it is terminated."}, {"Call MyInstall("},
     false, true, 1},
    // A silent run has no windows: the requirement's message goes to the log.
    {"TooLittleSpaceEndsTheFirstInstall", false, [](SilentRuns& t) { t.setResult("GetDiskFreeSpaceQX", 99); }, "/S",
     {"There is not enough disk space. Please free about 100MB and try again.",
      "]  This system could not satisfy the installer Minimum Requirement!"},
     {"Call MyInstall("}, false, true, 1},
    {"AnInstalledProductIsNotCheckedAgain", true, [](SilentRuns& t) { t.setResult("GetDiskFreeSpaceQX", 99); },
     "/S", {"]   User Manual Installation/ReInstallation/Uninstallation ==> Success"}, {"Minimum Requirement"},
     true, false, 0},
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class SilentVariants : public SilentRuns, public ::testing::WithParamInterface<Variant> {};

TEST_P(SilentVariants, EndAsTheirModeSays) {
  const Variant& c = GetParam();
  int runs = 0;
  if (c.installFirst) {
    run("/S");
    ++runs;
    ASSERT_EQ(text(kInstalled, "Dest_Dir"), kDestination);
  }
  if (c.prepare) c.prepare(*this);
  run(c.parameters, c.exitCode);
  const std::string l = log(runs);
  for (const char* line : c.logged) EXPECT_NE(l.find(line), std::string::npos) << line << "\n" << l;
  for (const char* line : c.notLogged) EXPECT_EQ(l.find(line), std::string::npos) << line << "\n" << l;
  EXPECT_EQ(keyExists(kInstalled), c.installedAfter);
  EXPECT_EQ(keyExists(kInstalling), c.installingAfter);
  if (c.destinationAfter) {
    EXPECT_EQ(fs::exists(machine.hostPath(kDestination)), *c.destinationAfter);
    EXPECT_EQ(fs::exists(machine.hostPath("C:\\Program Files\\Quorvin")), *c.destinationAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SilentVariants, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
