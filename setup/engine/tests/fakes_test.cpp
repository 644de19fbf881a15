// The stand-ins the setup tests drive: the medium's programs and the browser,
// and what the remote-install and utility libraries leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/helper_exports.h"
#include "engine/registry_utils.h"
#include "platform/handles.h"
#include "platform/modules.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "support/fake_programs.h"
#include "support/setup_machine.h"

namespace fakes_test {
namespace {

using namespace qv::setup::testing;
using qv::platform::ScopedMachine;

constexpr char kJournal[] = "helper_journal.txt";

class Fakes : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void SetUp() override { prepareBaseMachine({}); }

  HANDLE start(const char* file, const char* parameters, const char* directory) {
    SHELLEXECUTEINFOA i{};
    i.cbSize = sizeof i;
    i.fMask = SEE_MASK_NOCLOSEPROCESS;
    i.lpVerb = "open";
    i.lpFile = file;
    i.lpParameters = parameters;
    i.lpDirectory = directory;
    EXPECT_TRUE(ShellExecuteExA(&i)) << file;
    return i.hProcess;
  }
  void waitAndClose(HANDLE process) {
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    CloseHandle(process);
  }
  template <typename Fn>
  Fn bind(const char* library, const char* function) {
    HMODULE m = LoadLibraryA(library);
    EXPECT_NE(m, nullptr) << library;
    if (!m) return nullptr;
    loaded.push_back(m);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, function)));
  }
  void TearDown() override {
    for (HMODULE m : loaded) FreeLibrary(m);
  }
  std::vector<HMODULE> loaded;
};

TEST_F(Fakes, ProgramsJournalTheirParametersAndTheToolWaitsForItsRelease) {
  installFakePrograms(machine, QV_SETUP_FAKES, {{"tool", "D:\\data\\tool.exe"}, {"qxopen", "D:\\data\\qxopen.exe"}});
  installBrowser(machine, QV_SETUP_FAKES);
  HANDLE tool = start("D:\\data\\tool.exe", "/w \"a b\"", "D:\\data");
  waitAndClose(start("D:\\data\\qxopen.exe", "/T D:\\data\\Manual\\guide.txt ", nullptr));
  // The bare name is found under App Paths.
  waitAndClose(start("IEXPLORE.EXE", "http://example.invalid/", nullptr));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(WaitForSingleObject(tool, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before its release";
  releaseTool(machine);
  waitAndClose(tool);
  // The tool runs beside the others: its line may come anywhere.
  std::vector<std::string> lines = machine.readLines(kJournal);
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> want = {"IEXPLORE|http://example.invalid/",
                                         "qxopen|/T D:\\data\\Manual\\guide.txt ", "tool|/w \"a b\""};
  EXPECT_EQ(lines, want);
}

TEST_F(Fakes, RemoteInstallJournalsItsFieldsAndTheRegistryFile) {
  installFakeLibraries(machine, QV_SETUP_FAKES, {"qxrmtint"});
  machine.writeFile("C:\\Temp\\RtReg.reg", "[HKEY_LOCAL_MACHINE\\Software\\Q]\r\n\"User_Name\"=\"ann\"\r\n");
  auto doRemoteInstall = bind<DoRemoteInstallFn>("D:\\data\\qxrmtint.dll", "DoRemoteInstall");
  ASSERT_NE(doRemoteInstall, nullptr);
  char request[2048] = {};
  const char* fields[8] = {"10.0.0.7", "", "ann", "secret", "HOME", "D:", "C:\\Temp\\RtReg.reg", "Setup.exe /Remote"};
  for (int i = 0; i < 8; ++i) std::strncpy(request + 256 * i, fields[i], 255);
  // A field of 256 characters has no terminator of its own: it is cut at the next field.
  std::memset(request + 256, 'x', 256);
  EXPECT_EQ(doRemoteInstall(request), 1);
  const std::vector<std::string> want = {
      "DoRemoteInstall|10.0.0.7|" + std::string(256, 'x') + "|ann|secret|HOME|D:|C:\\Temp\\RtReg.reg|Setup.exe /Remote",
      "RtReg|[HKEY_LOCAL_MACHINE\\Software\\Q]", "RtReg|\"User_Name\"=\"ann\""};
  EXPECT_EQ(machine.readLines(kJournal), want);
}

TEST_F(Fakes, SaveFileWritesTheKeyTreeAsTheSetupProgramDoes) {
  installFakeLibraries(machine, QV_SETUP_FAKES, {"qxutil"});
  machine.writeFile("C:\\Temp\\keep.txt", "");
  ASSERT_EQ(CRegistry::SetValue("Software\\Q\\Installing\\Remote_Info", "User_Name", "ann", HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue("Software\\Q\\Installing", "Setup_Type", 1, HKEY_LOCAL_MACHINE), 0u);
  auto saveFile = bind<SaveFileFn>("D:\\data\\qxutil.dll", "SaveFile");
  ASSERT_NE(saveFile, nullptr);
  EXPECT_NE(saveFile("C:\\Temp\\RtReg.reg", "Software\\Q\\Installing", 0), 0);
  ASSERT_EQ(CRegistry::SaveToFile("Software\\Q\\Installing", "C:\\Temp\\own.reg", HKEY_LOCAL_MACHINE), 0u);
  const std::string written = readHost(machine.hostPath("C:\\Temp\\RtReg.reg"));
  EXPECT_NE(written.find("ann"), std::string::npos);
  EXPECT_EQ(written, readHost(machine.hostPath("C:\\Temp\\own.reg")));
  // A result of 0 set by the test writes nothing.
  ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", "SaveFile", DWORD{0}, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(saveFile("C:\\Temp\\other.reg", "Software\\Q\\Installing", 0), 0);
  EXPECT_EQ(readHost(machine.hostPath("C:\\Temp\\other.reg")), "");
}

}  // namespace
}  // namespace fakes_test
