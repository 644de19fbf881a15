// qvprinter's control socket as its clients meet it: a client the scheduler
// held back between its connect and its line is served however fast the
// machine's clock runs, and `ctl` says whether no printer listens, the
// printer answered, or the exchange broke.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "platform/sync.h"
#include "printersim/control_line.h"
#include "support/child_process.h"
#include "support/clock_speed.h"
#include "support/unix_socket.h"

namespace qv::printersim {
namespace {

namespace clk = qv::platform::clock;
namespace sp = qv::platform::spooler;
using qv::platform::testing::ChildProcess;
using qv::platform::testing::connectTo;
using qv::platform::testing::firstLine;
using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::unique_ptr<ChildProcess> startPrinter(const std::string& root, const std::vector<std::string>& environment = {}) {
  auto printer = std::make_unique<ChildProcess>(QV_QVPRINTER, std::vector<std::string>{"--model", "kd", "--port", "USB001"},
                                                root, environment);
  EXPECT_TRUE(waitFor([] { return std::filesystem::exists(*sp::printerReadyPath(u"USB001")); }))
      << "qvprinter never became ready";
  return printer;
}

// A test's wait for the machine's clock to pass a client's deadline costs
// it little real time; the printer's guard goes by real time, so the client
// stays served unless the test itself was held back past it.
TEST(QvprinterControl, AClientHeldBackWhileTheMachinesClockRanOnIsServed) {
  qv::platform::ScopedMachine machine;
  const qv::platform::testing::ScopedClockSpeed fast(clk::kMaxSpeed);
  auto printer = startPrinter(machine.root(), {"QV_CLOCK_SPEED=" + std::to_string(static_cast<int>(clk::kMaxSpeed))});
  const std::string control = *sp::printerControlSocketPath(u"USB001");
  const auto began = std::chrono::steady_clock::now();
  const int held = connectTo(control);
  ASSERT_GE(held, 0);
  // An exchange answered after the held client connected: the printer took
  // that client before it. Then the machine's clock runs past its deadline,
  // and two more exchanges see the printer look at its deadlines after that.
  const auto status = [&] { return exchangeControlLine(control, "status", 30000).text; };
  EXPECT_EQ(status(), "ok bytes 0 idle");
  Sleep(static_cast<DWORD>(10 * kControlLineMs));
  EXPECT_EQ(status(), "ok bytes 0 idle");
  EXPECT_EQ(status(), "ok bytes 0 idle");
  const bool sent = ::send(held, "status\n", 7, MSG_NOSIGNAL) == 7;
  const std::string answer = sent ? firstLine(held, 30000) : "";
  ::close(held);
  if (std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(kControlLineMs))
    GTEST_SKIP() << "this test was held back past the guard's real time";
  EXPECT_TRUE(sent) << "the printer cut the held client off";
  EXPECT_EQ(answer, "ok bytes 0 idle");
}

TEST(QvprinterControl, CtlTellsNoPrinterFromTheAnswerOfOne) {
  qv::platform::ScopedMachine machine;
  // Standard error joined to the output read.
  const auto ctl = [&](const std::string& line, std::string* said) {
    ChildProcess p("/bin/sh", {"-c", "exec \"$0\" --port USB001 ctl \"$1\" 2>&1", QV_QVPRINTER, line}, machine.root());
    *said = p.readLine(30s).value_or("");
    return p.wait(30s);
  };
  std::string said;
  EXPECT_EQ(ctl("status", &said), 1);
  EXPECT_EQ(said, "qvprinter: no printer listens on port USB001");
  auto printer = startPrinter(machine.root());
  EXPECT_EQ(ctl("status", &said), 0);
  EXPECT_EQ(said, "ok bytes 0 idle");
  // The printer refuses a line too long for it before it has read it all,
  // and the connection is reset behind its answer.
  EXPECT_EQ(ctl(std::string(2 * kMaxControlLine, 's'), &said), 1);
  EXPECT_EQ(said, "error: a control line is at most " + std::to_string(kMaxControlLine - 1) + " bytes");
}

}  // namespace
}  // namespace qv::printersim
