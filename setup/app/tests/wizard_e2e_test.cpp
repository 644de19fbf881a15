// The wizard as processes: `setup` started from the medium in D: without
// /S, a second copy beside it, and qvstoryboard's record of a scripted run.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/handles.h"
#include "platform/machine/test_machine.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "support/setup_machine.h"

namespace wizard_e2e_test {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

constexpr DWORD kRunTimeoutMs = 120000;
const std::pair<const char*, const char*> kStandIns[] = {
    {"qxrun.so", "D:\\data\\qxrun.dll"},   {"qxutil.so", "D:\\data\\qxutil.dll"}, {"qxdiag.so", "D:\\data\\qxdiag.dll"},
    {"qxNetMan.so", "D:\\data\\qxNetMan.dll"}, {"qxpre.so", "D:\\data\\qxpre.dll"}, {"qxres.so", "D:\\qxres.dll"},
};

class WizardProcesses : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:", u"USB001"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    for (const auto& [file, where] : kStandIns) copyHost(std::string(QV_SETUP_FAKES) + "/" + file, where);
    copyHost(QV_SETUP_PROGRAM, "D:\\Setup.exe");
  }

  void TearDown() override {
    // Every process a case started ends with it, by its id.
    for (HANDLE p : running) {
      ::kill(static_cast<pid_t>(GetProcessId(p)), SIGTERM);
      WaitForSingleObject(p, kRunTimeoutMs);
      CloseHandle(p);
    }
    unsetenv("QV_DIALOG_SCRIPT");
  }

  void copyHost(const std::string& host, const char* windowsPath) {
    const std::string at = machine.writeFile(windowsPath, "");
    fs::copy_file(host, at, fs::copy_options::overwrite_existing);
    fs::permissions(at, fs::perms::owner_exec, fs::perm_options::add);
  }

  HANDLE start(const char* parameters = "") {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "D:\\Setup.exe";
    info.lpParameters = parameters;
    EXPECT_TRUE(ShellExecuteExA(&info)) << GetLastError();
    return info.hProcess;
  }

  DWORD finish(HANDLE process) {
    EXPECT_EQ(WaitForSingleObject(process, kRunTimeoutMs), WAIT_OBJECT_0);
    DWORD code = 0xFFFF;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }

  // The log of the n-th run (Setup.exe.log, then Setup.exe0.log ...).
  std::string log(int n) const {
    const std::string name = n == 0 ? "Setup.exe.log" : "Setup.exe" + std::to_string(n - 1) + ".log";
    return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\" + name));
  }

  // Waits for a line the other process writes to its log.
  bool awaitLog(int n, const std::string& line) const {
    for (int i = 0; i < 3000; ++i) {
      if (log(n).find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::vector<HANDLE> running;
};

TEST_F(WizardProcesses, SecondCopyBringsUpTheFirstAndEnds) {
  setenv("QV_DIALOG_SCRIPT", QV_SETUP_TEST_DATA "/hold_wizard.txt", 1);
  HANDLE first = start();
  ASSERT_NE(first, nullptr);
  running.push_back(first);
  ASSERT_TRUE(awaitLog(0, "]  Start installation\r\n")) << log(0);

  unsetenv("QV_DIALOG_SCRIPT");
  EXPECT_EQ(finish(start()), 1u);
  const std::string second = log(1);
  EXPECT_NE(second.find("]  The installer is already running\r\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("Start installation"), std::string::npos);
  // The first copy goes on.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(first, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

TEST_F(WizardProcesses, StoryboardRecordsEveryStepOfARun) {
  const fs::path out = fs::path(machine.root()) / "story";
  // Welcome, the choice page through its Next, the last page's Finish.
  const std::string command = std::string(QV_STORYBOARD) + " --medium " + QV_SETUP_MEDIUM + " --script " +
                              QV_SETUP_TEST_DATA + "/story_install.txt --out " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string l = readHost((out / "setup.log").string());
  for (const char* line : {"]  Start Section is [INSTALL_START_INFO]\r\n", "]  Start installation\r\n",
                           "]  Call Pre-Installer : Command ==> /P D:\\Setup.dat /S D:", "]  End of installation\r\n"})
    EXPECT_NE(l.find(line), std::string::npos) << line << "\n" << l;
  EXPECT_EQ(readHost((out / "exit.txt").string()), "0\n");
  EXPECT_FALSE(readHost((out / "machine.txt").string()).empty());
  size_t pictures = 0;
  for (const auto& f : fs::directory_iterator(out / "steps")) pictures += f.path().extension() == ".png" ? 1 : 0;
  EXPECT_GE(pictures, 3u);
}

}  // namespace wizard_e2e_test
