// The fast clock of a machine is one for all its processes, and a window
// waited on a peer that works lasts at least its real length, whichever
// process of the machine waits. Elapsed real time is only checked from
// below: a slow machine makes it longer, never shorter.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/handles.h"
#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "support/child_process.h"

namespace qv::platform {
namespace {

using testing::ChildProcess;
using Real = std::chrono::steady_clock;

constexpr double kFast = 1000.0;
constexpr DWORD kWindowMs = 300;

class SharedClock : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void SetUp() override { ASSERT_TRUE(clock::setSpeed(kFast)); }
  void TearDown() override { clock::setSpeed(1); }
  std::unique_ptr<ChildProcess> helper(std::string what) {
    auto c = std::make_unique<ChildProcess>(QV_MACHINE_HELPER, std::vector<std::string>{"clock", what}, machine.root());
    EXPECT_TRUE(c->started());
    return c;
  }
};

TEST_F(SharedClock, AHoldInOneProcessSlowsTheClockOfEveryOther) {
  auto holder = helper("hold");
  ASSERT_EQ(holder->readLine(), "held");

  const auto start = Real::now();
  Sleep(kWindowMs);
  EXPECT_GE(Real::now() - start, std::chrono::milliseconds(kWindowMs)) << "this process's sleep ran at real speed";

  // A clock of its own at the factor would be seconds ahead by now.
  const DWORD before = GetTickCount();
  const auto told = helper("ticks")->readLine();
  const DWORD after = GetTickCount();
  ASSERT_TRUE(told);
  const DWORD ticks = static_cast<DWORD>(std::stoul(*told));
  EXPECT_LE(before, ticks);
  EXPECT_LE(ticks, after);
  holder->kill();
}

TEST_F(SharedClock, AWaitForAWorkingProcessLastsItsRealLength) {
  const std::string program = "C:\\Tools\\helper.exe";
  const std::string host = machine.hostPath(program);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::filesystem::copy_file(QV_MACHINE_HELPER, host);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  const std::string working = machine.root() + "/working";
  const std::string parameters = "clock work " + working;
  info.lpParameters = parameters.c_str();
  ASSERT_TRUE(ShellExecuteExA(&info)) << GetLastError();
  ASSERT_NE(info.hProcess, nullptr);
  // Until then it may be starting, and waiting on a peer that does not work
  // is meant to pass at the clock's speed.
  while (!std::filesystem::exists(working)) ASSERT_EQ(WaitForSingleObject(info.hProcess, 10), WAIT_TIMEOUT);

  const auto start = Real::now();
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kWindowMs), WAIT_TIMEOUT);
  EXPECT_GE(Real::now() - start, std::chrono::milliseconds(kWindowMs));

  ::kill(static_cast<pid_t>(GetProcessId(info.hProcess)), SIGKILL);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
}

TEST_F(SharedClock, TheRealClockNeedsNoSharedFile) {
  ASSERT_TRUE(clock::setSpeed(1));
  {
    ScopedMachine plain;
    Sleep(1);
    GetTickCount();
    EXPECT_FALSE(std::filesystem::exists(plain.root() + "/run/clock"));
  }
  ASSERT_TRUE(clock::setSpeed(kFast));
  GetTickCount();
  EXPECT_TRUE(std::filesystem::exists(machine.root() + "/run/clock"));
}

}  // namespace
}  // namespace qv::platform
