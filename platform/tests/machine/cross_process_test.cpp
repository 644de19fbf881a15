// Separate processes on one machine: the registry seen by a reader in
// another process, read-modify-write kept whole by the named mutex, and a
// mutex freed when its holder dies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/machine/clock.h"
#include "platform/handles.h"
#include "platform/pipes.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

using testing::ChildProcess;

class CrossProcess : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<ChildProcess> helper(std::vector<std::string> args, std::vector<std::string> env = {}) {
    auto c = std::make_unique<ChildProcess>(QV_MACHINE_HELPER, args, machine.root(), env);
    EXPECT_TRUE(c->started());
    return c;
  }
};

// A library's threads may still open and close handles while the process
// exits: the exit is clean.
TEST_F(CrossProcess, AProcessExitsCleanlyWhileItsThreadsCloseHandles) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(helper({"close-at-exit"})->wait(), 0);
}

TEST_F(CrossProcess, AnotherProcessReadsWhatThisOneWrote) {
  EXPECT_EQ(helper({"reg-read", "Total"})->readLine(), "missing");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QvTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            0);
  const DWORD v = 1234;
  ASSERT_EQ(RegSetValueExW(key, u"Total", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), 0);
  RegCloseKey(key);
  EXPECT_EQ(helper({"reg-read", "TOTAL"})->readLine(), "1234");
}

// Each on a machine of its own, which this process never opens: an open
// connection here would keep any writer from checkpointing at its end.
TEST_F(CrossProcess, WritesOfAProcessThatKeepsItsLogOutliveItInTheLog) {
  namespace fs = std::filesystem;
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "log kept" : "checkpointed");
    const std::string root = machine.root() + (keep ? "/kept" : "/checkpointed");
    ASSERT_TRUE(fs::create_directory(root));
    auto run = [&](std::vector<std::string> args) {
      return std::make_unique<ChildProcess>(QV_MACHINE_HELPER, args, root);
    };
    EXPECT_EQ(run(keep ? std::vector<std::string>{"reg-add-keeping-log", "3"}
                       : std::vector<std::string>{"reg-add", "3", "0"})
                  ->wait(),
              0);
    std::error_code ec;
    const auto logSize = fs::file_size(root + "/machine.db-wal", ec);
    if (keep) {
      ASSERT_FALSE(ec) << "the log stays beside the database";
      EXPECT_GT(logSize, 0u);
      // As after a crash: the log's index is made again from the log.
      fs::remove(root + "/machine.db-shm", ec);
    } else {
      EXPECT_TRUE(ec) << "a process that does not keep it copies the log into the database and removes it";
    }
    EXPECT_EQ(run({"reg-read", "Total"})->readLine(), "3");
    EXPECT_EQ(run({"reg-add-keeping-log", "2"})->wait(), 0);
    EXPECT_EQ(run({"reg-read", "Total"})->readLine(), "5") << "a kept log is written on by the next process";
  }
}

// Every start reads a kept log back whole: one grown past a few dozen pages
// goes into the database at the end of the process that grew it.
TEST_F(CrossProcess, ALogKeptUntilItGrowsLargeIsThenCopiedIntoTheDatabase) {
  namespace fs = std::filesystem;
  const std::string root = machine.root() + "/growing";
  ASSERT_TRUE(fs::create_directory(root));
  auto run = [&](std::vector<std::string> args) {
    return std::make_unique<ChildProcess>(QV_MACHINE_HELPER, args, root);
  };
  const std::string log = root + "/machine.db-wal";
  EXPECT_EQ(run({"reg-add-keeping-log", "2"})->wait(), 0);
  ASSERT_TRUE(fs::exists(log)) << "a small log is kept";
  // Each addition is a transaction of its own: a few pages of log each.
  EXPECT_EQ(run({"reg-add-keeping-log", "200"})->wait(), 0);
  EXPECT_FALSE(fs::exists(log)) << "a large one is copied into the database and removed";
  EXPECT_EQ(run({"reg-read", "Total"})->readLine(), "202");
  EXPECT_EQ(run({"reg-add-keeping-log", "1"})->wait(), 0);
  EXPECT_TRUE(fs::exists(log)) << "the next process keeps its log again";
  EXPECT_EQ(run({"reg-read", "Total"})->readLine(), "203");
}

TEST_F(CrossProcess, NamedMutexKeepsReadModifyWriteWholeAcrossProcesses) {
  constexpr int kProcesses = 4, kTimes = 40;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int i = 0; i < kProcesses; ++i) writers.push_back(helper({"reg-add", std::to_string(kTimes), "1"}));
  for (auto& w : writers) EXPECT_EQ(w->wait(), 0);
  EXPECT_EQ(helper({"reg-read", "Total"})->readLine(), std::to_string(kProcesses * kTimes));
}

TEST_F(CrossProcess, MutexOfADeadHolderComesBackAbandoned) {
  auto holder = helper({"mutex-hold", "Global\\QvTestHeld"});
  ASSERT_EQ(holder->readLine(), "held");
  HANDLE m = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"QvTestHeld");
  ASSERT_NE(m, nullptr) << "the holder's mutex exists, under either prefix";
  EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
  holder->kill();
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "released cleanly: not abandoned again";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"QvTestHeld"), nullptr) << "no process has it open any more";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A test process that dies without running its destructors (killed by the
// test runner, or crashed) takes the helpers it started with it.
TEST_F(CrossProcess, AHelperDiesWithTheProcessThatStartedIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(fds[0]);
    ChildProcess sleeper("/bin/sleep", {"600"}, machine.root());
    const pid_t pid = sleeper.pid();
    if (::write(fds[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
    ::pause();  // until killed: no destructor runs
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t helperPid = -1;
  const ssize_t n = ::read(fds[0], &helperPid, sizeof helperPid);
  ::close(fds[0]);
  ::kill(test, SIGKILL);
  int st = 0;
  ASSERT_EQ(::waitpid(test, &st, 0), test);
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof helperPid));
  ASSERT_GT(helperPid, 0);
  // Gone, or dead and waiting for whoever adopted it to reap it.
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(helperPid) + "/stat");
    std::string pid, name, state;
    return stat >> pid >> name >> state && state != "Z" && state != "X";
  };
  const clock::Timeout end(10000);
  while (running() && !end.expired()) Sleep(5);
  EXPECT_FALSE(running()) << "the helper outlived the process that started it";
  if (running()) ::kill(helperPid, SIGKILL);
}

// Processes opening one name at the same moment: one creates and owns the
// mutex, the others open it, and the name lives while any of them holds it.
TEST_F(CrossProcess, ANameOpenedByManyAtOnceHasOneOwnerAndStaysWhileHeld) {
  constexpr int kRounds = 8, kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "QvTestRace" + std::to_string(round);
    std::vector<std::unique_ptr<ChildProcess>> holders;
    for (int i = 0; i < kProcesses; ++i) holders.push_back(helper({"mutex-hold", name}));
    for (auto& h : holders) ASSERT_EQ(h->readLine(), "held");
    const std::u16string wide(name.begin(), name.end());
    HANDLE m = CreateMutexW(nullptr, FALSE, wide.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT) << "one of them owns it";
    for (auto& h : holders) h->kill();
    EXPECT_NE(WaitForSingleObject(m, INFINITE), WAIT_FAILED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
  }
}

TEST_F(CrossProcess, PipeServerInOneProcessAnswersAClientInAnother) {
  auto server = helper({"pipe-serve", "\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001", "4", "-"});
  ASSERT_EQ(server->readLine(), "ready");
  const std::string uid = std::to_string(::geteuid());
  const std::string admin = ::geteuid() == 0 ? "1" : "0";
  // This process is the client; the server names our user and process.
  HANDLE pipe = CreateFileW(u"\\\\.\\PIPE\\daltrop inkjet printer pipe usb001", GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD put = 0, got = 0;
  ASSERT_TRUE(WriteFile(pipe, "status?", 7, &put, nullptr));
  char buf[256];
  ASSERT_TRUE(ReadFile(pipe, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "status?|uid=" + uid + "|admin=" + admin + "|pid=" + std::to_string(::getpid()));
  CloseHandle(pipe);
  // A client process that acts as a plain user is known as one.
  auto client = helper({"pipe-call", "\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001", "hi", "1"});
  auto line = client->readLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->substr(0, line->find("|pid=")), "hi|uid=" + uid + "|admin=0");
  EXPECT_EQ(line->substr(line->find("|pid=") + 5), std::to_string(client->pid()));
  EXPECT_EQ(helper({"pipe-call", "\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001", "x", "0"})->readLine()->substr(0, 2),
            "x|");
  // A process of the server's own user acting as a test's second user is
  // known as that user, a plain one, whatever user runs the test.
  const std::string second = ::geteuid() == 65534 ? "65532" : "65534";
  auto acting = helper({"as-user", second, "pipe-call", "\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001", "hi", "0"});
  line = acting->readLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->substr(0, line->find("|pid=")), "hi|uid=" + second + "|admin=0");
  EXPECT_EQ(server->wait(), 0);
}

TEST_F(CrossProcess, MessageBoxesOfAnotherProcessAreScriptedOrFailAtOnce) {
  const std::string record = machine.root() + "/boxes.txt";
  EXPECT_EQ(helper({"message-box", "Communication Not Available"},
                   {"QV_DIALOG_ANSWERS=4,2", "QV_DIALOG_RECORD=" + record})
                ->readLine(),
            "4");
  std::ifstream f(record);
  std::string line;
  ASSERT_TRUE(std::getline(f, line));
  EXPECT_EQ(line, "QV kd\tCommunication Not Available\t5\t4");
  // Nobody to ask: the box gives up at once instead of hanging the process.
  EXPECT_EQ(helper({"message-box", "busy"})->readLine(), "0");
}

TEST_F(CrossProcess, PipeDescriptorRefusesClientsItDoesNotGrant) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be an administrator";
  auto server = helper({"pipe-serve", "\\\\.\\pipe\\qv admins", "1", "D:(A;;GA;;;BA)(A;;GA;;;SY)"});
  ASSERT_EQ(server->readLine(), "ready");
  EXPECT_EQ(helper({"pipe-call", "\\\\.\\pipe\\qv admins", "x", "1"})->readLine(),
            "error " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_EQ(helper({"pipe-call", "\\\\.\\pipe\\qv admins", "x", "0"})->readLine()->substr(0, 2), "x|");
  EXPECT_EQ(server->wait(), 0);
}

}  // namespace
}  // namespace qv::platform
