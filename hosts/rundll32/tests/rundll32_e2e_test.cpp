// CreateProcessW and the rundll32 stand-in: which lines start what, what
// the journal keeps, and how the entry of a driver library is called.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"

namespace {

namespace process = qv::platform::process;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Rundll32 : public ::testing::Test {
 protected:
  qv::platform::ScopedMachine machine;
  void SetUp() override { ::setenv("QV_DRIVER_DIR", QV_ENTRY_MODULE_DIR, 1); }

  // CreateProcessW's answer and last error; the child waited for.
  std::pair<BOOL, DWORD> run(std::u16string line, DWORD* exitCode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(SW_SHOWNA);
    PROCESS_INFORMATION info{};
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | DETACHED_PROCESS,
                                   nullptr, nullptr, &startup, &info);
    const DWORD error = GetLastError();
    if (ok) {
      EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
      GetExitCodeProcess(info.hProcess, exitCode);
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    return {ok, error};
  }
};

TEST_F(Rundll32, RunsTheEntryOfALibraryOfTheDriverDirectory) {
  struct Case {
    const char* name;
    std::u16string line;
    BOOL started;
    DWORD error;     // when not started
    DWORD exitCode;  // when started
    std::string record;
  };
  const Case cases[] = {
      {"entry called", u"rundll32 qvtestentry.dll, RecordCall \"QV kd\u00e9\"", TRUE, 0, 0,
       "window none, module set, show 8, line [\"QV kd\xC3\xA9\"]\n"},
      {"program named in any case", u"RUNDLL32.EXE qvtestentry.dll,RecordCall", TRUE, 0, 0,
       "window none, module set, show 8, line []\n"},
      {"library outside the driver directory", u"rundll32 C:\\temp\\qvtestentry.dll, RecordCall x", TRUE, 0, 1, ""},
      {"entry the library lacks", u"rundll32 qvtestentry.dll, Missing x", TRUE, 0, 1, ""},
      {"no entry", u"rundll32 qvtestentry.dll", TRUE, 0, 1, ""},
      {"another program", u"cmd /c rundll32 qvtestentry.dll, RecordCall", FALSE, ERROR_FILE_NOT_FOUND, 0, ""},
      {"a path to the program", u"C:\\WINDOWS\\rundll32 qvtestentry.dll, RecordCall", FALSE, ERROR_FILE_NOT_FOUND, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((machine.root() + "/entry.txt").c_str());
    const size_t before = process::started().size();
    DWORD exitCode = 0xDEAD;
    const auto [ok, error] = run(c.line, &exitCode);
    EXPECT_EQ(ok, c.started);
    EXPECT_EQ(process::started().size(), before + (c.started ? 1u : 0u));
    if (!c.started) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(readFile(machine.root() + "/entry.txt"), c.record);
    const auto last = process::started().back();
    EXPECT_EQ(last.commandLine, c.line);
    EXPECT_EQ(last.creationFlags, 0x28u);
    EXPECT_EQ(last.showCommand, 8u);
  }
}

}  // namespace
