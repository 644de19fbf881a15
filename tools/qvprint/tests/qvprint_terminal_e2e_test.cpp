// qvprint as a person runs it, on a terminal: the test holds the master
// side of a pseudo-terminal that is qvprint's standard input, output and
// error, and reads what a person would see there.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "support/child_process.h"
#include "support/spool_job.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using qv::spooler::testing::waitFor;
using namespace std::chrono_literals;

const std::vector<std::string> kFastClock{"QV_CLOCK_SPEED=10", "QV_DRIVER_DIR=" QV_DRIVER_DIR};

// A program on a pseudo-terminal of its own; stopped by its id when the
// test ends early.
class OnTerminal {
 public:
  OnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
  }
  ~OnTerminal() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      wait();
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Reads the terminal until `text` has come or the program's side closed;
  // `limit` only guards against a test that would otherwise hang.
  bool readUntil(const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (shown_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }
  // Everything up to the program's end, then its exit code.
  int finish(std::chrono::seconds limit) {
    readUntil(std::string(1, '\0'), limit);
    return wait();
  }
  const std::string& shown() const { return shown_; }

 private:
  bool readSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the terminal's other side has gone
    shown_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int wait() {
    int status = 0;
    if (exited_ || ::waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string shown_;
};

// While the printer takes nothing (its cover opened in the middle of the
// job, which raises no dialog), the progress line says what qvprint waits
// for; closing the cover lets the job print, and qvprint ends well.
TEST(QvprintOnATerminal, ItsProgressLineSaysWhatItWaitsFor) {
  qv::platform::ScopedMachine machine;
  const std::string image = qv::spooler::testing::writeRampImage(machine.root());
  ChildProcess printer(QV_QVPRINTER,
                       {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6", "--at", "5000",
                        "cover-open"},
                       machine.root(), kFastClock);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  // The first-print prompt is the script's to answer (it has no line for it: cancelled).
  const std::string script = machine.root() + "/answers.script";
  std::ofstream(script).close();
  std::vector<std::string> env = kFastClock;
  env.push_back("QV_MACHINE=" + machine.root());
  env.push_back("QV_DIALOG_SCRIPT=" + script);
  OnTerminal qvprint({QV_QVPRINT, "--model", "kd", "--quality", "draft", "--paper", "a6", image}, env);
  ASSERT_TRUE(qvprint.started());

  EXPECT_TRUE(qvprint.readUntil("qvprint: waiting for the printer on port USB001 to take job 1", 120s))
      << qvprint.shown();
  // The cover is closed only once it opened, or the job would wait for ever.
  EXPECT_TRUE(waitFor(
      [&] {
        ChildProcess status(QV_QVPRINTER, {"--port", "USB001", "ctl", "status"}, machine.root());
        const std::string line = status.readLine(10s).value_or("");
        status.wait(10s);
        return line.find("cover-open") != std::string::npos;
      },
      120s));
  ChildProcess close(QV_QVPRINTER, {"--port", "USB001", "ctl", "cover-close"}, machine.root());
  EXPECT_EQ(close.wait(30s), 0);
  EXPECT_EQ(qvprint.finish(120s), 0) << qvprint.shown();
  EXPECT_NE(qvprint.shown().find("printed on QV kd"), std::string::npos) << qvprint.shown();
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

}  // namespace
