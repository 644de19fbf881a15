// The install page's worker runs the install update and the end command
// while the main thread goes on dispatching the wizard's messages: a command
// posted meanwhile must not run beside the worker's, which shares the
// interpreter's state (its blocks and depth, the running sections, the
// setup context, the log). This program also runs in the ThreadSanitizer
// build (preset tsan), which fails on any race between the two.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/machine/test_machine.h"
#include "platform/sync.h"
#include "platform/testing/switches.h"
#include "support/setup_machine.h"

namespace {

using qv::platform::ScopedMachine;

// On the platform's clock: a wait that ends here failed.
constexpr DWORD kDeadlineMs = 60000;
constexpr int kWorkSteps = 200;

std::unique_ptr<COMMAND_STRUCT> block(const char* type, const char* p1 = nullptr) {
  return MakeCommandBlock(type, p1, nullptr, nullptr, nullptr, nullptr);
}

class CommandThreads : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CCmdOperator> op;
  HANDLE inside = nullptr;   // the worker's command has begun
  HANDLE release = nullptr;  // the worker's command may end
  std::mutex notesLock;
  std::vector<std::string> notes;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    app = std::make_unique<CSetupApp>();
    app->silent = true;
    ASSERT_TRUE(GetSetupEnv().Init());
    op = std::make_unique<CCmdOperator>();
    inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A note runs a nested command line, as script commands do, and logs.
    op->SetHandler("CT_TEST_NOTE", [this](CCmdOperator&, COMMAND_STRUCT& c) {
      std::lock_guard lock(notesLock);
      notes.emplace_back(c.szParam1);
      GetLog().Write("note %s", c.szParam1);
      return true;
    });
    // The worker's long command: the install update's wait stands for it.
    op->SetHandler("CT_TEST_WORK", [this](CCmdOperator& self, COMMAND_STRUCT&) {
      self.ExecuteLine("CT_TEST_NOTE = worker begins");
      SetEvent(inside);
      // Still at work (nested commands, the log) while the main thread is
      // given its command: nothing but the turn orders the two.
      for (int i = 0; i < kWorkSteps; ++i) self.ExecuteLine("CT_TEST_NOTE = worker works");
      const bool released = WaitForSingleObject(release, kDeadlineMs) == WAIT_OBJECT_0;
      self.ExecuteLine(released ? "CT_TEST_NOTE = worker ends" : "CT_TEST_NOTE = worker never released");
      return released;
    });
  }

  void TearDown() override {
    SetEvent(release);
    CloseHandle(inside);
    CloseHandle(release);
    op.reset();
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
  }
};

TEST_F(CommandThreads, APostedCommandWaitsForTheWorkersTurnAndRunsAfterIt) {
  std::atomic<int> wakeUps{0};
  op->deferredReady = [&] { ++wakeUps; };
  bool workDone = false;
  std::thread worker([&] {
    // The install page's worker: its two commands are one turn.
    CCmdOperator::Turn turn(*op);
    workDone = op->Execute(block("CT_TEST_WORK").get());
    op->ExecuteLine("CT_TEST_NOTE = end command");
  });
  ASSERT_EQ(WaitForSingleObject(inside, kDeadlineMs), WAIT_OBJECT_0);
  // The main thread meanwhile: a page posts a command.
  const bool ranAtOnce = op->ExecuteOrDefer(block("CT_TEST_NOTE", "posted").get());
  EXPECT_EQ(op->deferredCount(), ranAtOnce ? 0u : 1u);
  SetEvent(release);
  worker.join();
  EXPECT_TRUE(workDone);
  EXPECT_FALSE(ranAtOnce);
  // The worker's end woke the frame once; the kept command runs then.
  EXPECT_EQ(wakeUps.load(), 1);
  op->RunDeferred();
  EXPECT_EQ(op->deferredCount(), 0u);
  std::vector<std::string> want = {"worker begins"};
  want.insert(want.end(), kWorkSteps, "worker works");
  want.insert(want.end(), {"worker ends", "end command", "posted"});
  EXPECT_EQ(notes, want);
}

TEST_F(CommandThreads, ACommandWithNoWorkerRunsAtOnce) {
  op->deferredReady = [] { ADD_FAILURE() << "nothing was kept"; };
  EXPECT_TRUE(op->ExecuteOrDefer(block("CT_TEST_NOTE", "at once").get()));
  op->RunDeferred();
  EXPECT_EQ(notes, (std::vector<std::string>{"at once"}));
}

}  // namespace
