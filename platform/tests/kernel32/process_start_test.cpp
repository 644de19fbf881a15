// CreateProcessW and the registered web browser: only the program that
// HKEY_CLASSES_ROOT names for web pages starts, with its arguments split
// without a shell, and the journal keeps what was run.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

constexpr DWORD kMaxWaitMs = 20000;
constexpr char kRecord[] = "run.txt";

TEST(ProcessStart, OnlyTheRegisteredBrowserStartsWithoutAShell) {
  struct Case {
    const char* name;
    const char16_t* registration;  // the ".htm" class's open command; null: none
    std::u16string line;
    DWORD flags;
    DWORD error;                         // 0: started
    std::vector<std::string> arguments;  // as the program saw them
    bool ownGroup;
  };
  constexpr char16_t kBrowser[] = u"\"C:\\Web\\browser.exe\" \"%1\"";
  const Case cases[] = {
      {"browser, new group", kBrowser, u"\"C:\\Web\\browser.exe\" \"a b\" https://s.example/?q=1;x&y $(id) `id`",
       CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, 0, {"a b", "https://s.example/?q=1;x&y", "$(id)", "`id`"}, true},
      {"named in another case, caller's group", kBrowser, u"c:\\web\\BROWSER.exe http://s.example/", NORMAL_PRIORITY_CLASS,
       0, {"http://s.example/"}, false},
      {"another program", kBrowser, u"C:\\Web\\other.exe http://s.example/", 0, ERROR_FILE_NOT_FOUND, {}, false},
      {"a shell", kBrowser, u"/bin/sh -c \"C:\\Web\\browser.exe\"", 0, ERROR_FILE_NOT_FOUND, {}, false},
      // Even with the program in the current folder.
      {"registered by a bare name", u"browser.exe %1", u"browser.exe http://s.example/", 0, ERROR_FILE_NOT_FOUND, {},
       false},
      {"no browser registered", nullptr, u"\"C:\\Web\\browser.exe\" http://s.example/", 0, ERROR_FILE_NOT_FOUND, {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMachine m;
    const std::string host = m.writeArgumentRecorder("C:\\Web\\browser.exe", kRecord);
    m.writeArgumentRecorder("C:\\Web\\other.exe", kRecord);
    if (c.registration) {
      ASSERT_TRUE(m.setClassesDefault(u".htm", u"WebPage"));
      ASSERT_TRUE(m.setClassesDefault(u"WebPage\\shell\\open\\command", c.registration));
    }
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(host).parent_path());
    std::u16string line = c.line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(SW_SHOWNORMAL);
    PROCESS_INFORMATION info{};
    const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, c.flags, nullptr, nullptr, &startup, &info);
    std::filesystem::current_path(folder);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_TRUE(process::started().empty());
      continue;
    }
    ASSERT_TRUE(ok) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kMaxWaitMs), WAIT_OBJECT_0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const auto started = process::started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].commandLine, c.line);
    EXPECT_EQ(started[0].program, host);
    EXPECT_EQ(started[0].arguments, c.arguments);
    EXPECT_EQ(started[0].creationFlags, c.flags);
    EXPECT_EQ(started[0].showCommand, SW_SHOWNORMAL);
    std::vector<std::string> seen = c.arguments;
    const int64_t group = c.ownGroup ? started[0].processId : ::getpgrp();
    seen.push_back("group " + std::to_string(group) + " of " + std::to_string(started[0].processId));
    EXPECT_EQ(m.readLines(kRecord), seen);
  }
}

// A process the machine started that still runs when the machine goes (a
// test that failed before it stopped it) goes with it.
TEST(ProcessStart, AMachineStopsWhatItStartedWhenItGoes) {
  int64_t pid = 0;
  {
    ScopedMachine m;
    const std::string host = m.writeFile("C:\\Web\\browser.exe", "#!/bin/sh\nexec sleep 600\n");
    std::filesystem::permissions(host, std::filesystem::perms::owner_all);
    ASSERT_TRUE(m.setClassesDefault(u".htm", u"WebPage"));
    ASSERT_TRUE(m.setClassesDefault(u"WebPage\\shell\\open\\command", u"\"C:\\Web\\browser.exe\" \"%1\""));
    std::u16string line = u"C:\\Web\\browser.exe http://s.example/";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << GetLastError();
    pid = info.dwProcessId;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return stat >> id >> name >> state && state != "Z" && state != "X";
  };
  const clock::Timeout end(kMaxWaitMs);
  while (running() && !end.expired()) Sleep(5);
  EXPECT_FALSE(running()) << "the started process outlived its machine";
  if (running()) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace
}  // namespace qv::platform
