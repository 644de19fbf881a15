// ShellExecuteA over the launcher: its codes, programs registered under App
// Paths, and the machine's switches as other processes of the machine see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/setup_api.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace shell_execute_test {
namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
namespace shell = qv::platform::shell;

constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

uintptr_t code(HINSTANCE h) { return reinterpret_cast<uintptr_t>(h); }

class ShellExecuteA_ : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::string helper = "C:\\Tools\\helper.exe";
  void SetUp() override {
    const std::string host = machine.hostPath(helper);
    fs::create_directories(fs::path(host).parent_path());
    fs::copy_file(QV_MACHINE_HELPER, host);
  }
  void registerApp(const char* name, const std::string& path) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kAppPaths) + name).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Runs the helper with `parameters` and gives its exit code.
  DWORD runHelper(const char* parameters) {
    SHELLEXECUTEINFOA i{};
    i.cbSize = sizeof i;
    i.fMask = SEE_MASK_NOCLOSEPROCESS;
    i.lpFile = helper.c_str();
    i.lpParameters = parameters;
    if (!ShellExecuteExA(&i)) return 0xFFFFFFFF;
    WaitForSingleObject(i.hProcess, INFINITE);
    DWORD exit = 0xFFFFFFFF;
    GetExitCodeProcess(i.hProcess, &exit);
    CloseHandle(i.hProcess);
    return exit;
  }
};

TEST_F(ShellExecuteA_, ReturnsTheShellsCodes) {
  machine.writeFile("C:\\Docs\\guide.txt", "text");
  machine.writeFile("C:\\Tools\\fake.exe", "not a program");
  struct Case {
    const char* name;
    const char* file;
    const char* directory;
    uintptr_t code;
    DWORD error;
  };
  const Case kCases[] = {
      {"a document", "C:\\Docs\\guide.txt", nullptr, kShellExecuteSuccess, 0},
      {"a document in the working folder", "guide.txt", "C:\\Docs", kShellExecuteSuccess, 0},
      {"an address", "http://example.invalid/", nullptr, kShellExecuteSuccess, 0},
      {"a folder", "C:\\Docs\\", nullptr, kShellExecuteSuccess, 0},
      {"missing file", "C:\\Docs\\none.txt", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"missing folder", "C:\\None\\a.txt", nullptr, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {"not a program", "C:\\Tools\\fake.exe", nullptr, SE_ERR_ACCESSDENIED, ERROR_BAD_EXE_FORMAT},
      {"unregistered bare name", "NOBROWSER.EXE", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", c.file, nullptr, c.directory, 1)), c.code);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  EXPECT_EQ(shell::launches().size(), 4u);
}

TEST_F(ShellExecuteA_, FindsABareProgramNameUnderAppPaths) {
  registerApp("BROWSER.EXE", "\"" + helper + "\"");
  // Found in the working folder first, so App Paths is not asked.
  machine.writeFile("C:\\Here\\browser.exe", "not a program");
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "browser.exe", "reg-add 2 0", "C:\\Here", 1)), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "browser.exe", "reg-add 2 0", nullptr, 1)), kShellExecuteSuccess);
  const auto journal = shell::launches();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].file, helper);
  EXPECT_EQ(journal[0].parameters, "reg-add 2 0");
  EXPECT_NE(journal[0].processId, 0);
  // A path under App Paths names a program, never a folder of the bare name.
  registerApp("GONE.EXE", "C:\\Tools\\gone.exe");
  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "GONE.EXE", nullptr, nullptr, 1)), SE_ERR_FNF);
}

TEST_F(ShellExecuteA_, ASwitchedCodeAnswersTheNextCallsOfEveryProcess) {
  machine.writeFile("C:\\Docs\\guide.txt", "text");
  struct Case {
    uintptr_t code;
    DWORD error;
  };
  for (const Case& c : {Case{SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION}, Case{0, ERROR_OUTOFMEMORY}}) {
    SCOPED_TRACE(c.code);
    shell::setShellExecuteResult(c.code, 2);
    for (int i = 0; i < 2; ++i) {
      SetLastError(0);
      EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "C:\\Docs\\guide.txt", nullptr, nullptr, 1)), c.code);
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "C:\\Docs\\guide.txt", nullptr, nullptr, 1)),
              kShellExecuteSuccess);
  }
  EXPECT_EQ(shell::launches().size(), 2u) << "a switched call opens nothing";
  // A program the test starts sees the switch; it is spent there.
  shell::setShellExecuteResult(SE_ERR_NOASSOC, 1);
  EXPECT_EQ(runHelper("shell-execute C:\\Docs\\guide.txt"), SE_ERR_NOASSOC);
  EXPECT_EQ(runHelper("shell-execute C:\\Docs\\guide.txt"), kShellExecuteSuccess);
}

TEST_F(ShellExecuteA_, PendingInstallWaitsReachOtherProcesses) {
  namespace sm = qv::platform::system_modules;
  sm::setPendingInstallWaits(2);
  EXPECT_EQ(runHelper("pending-wait 0"), 1u);
  EXPECT_EQ(CMP_WaitNoPendingInstallEvents(0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(runHelper("pending-wait 0"), 0u);
  EXPECT_EQ(sm::pendingInstallWaitCalls(), 3);
  sm::setPendingInstallWaits(-1);
  EXPECT_EQ(runHelper("pending-wait 0"), 1u);
  EXPECT_EQ(runHelper("pending-wait 0"), 1u);
  EXPECT_EQ(sm::pendingInstallWaitCalls(), 2);
}

}  // namespace
}  // namespace shell_execute_test
