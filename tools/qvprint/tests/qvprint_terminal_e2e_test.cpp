// qvprint as a person runs it, on a terminal: the test holds the master
// side of a pseudo-terminal that is qvprint's standard input, output and
// error, and reads what a person would see there.
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/dialog_host.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "support/child_process.h"
#include "support/host_environment.h"
#include "support/unix_socket.h"
#include "support/spool_job.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using qv::platform::testing::connectTo;
using qv::platform::testing::firstLine;
using qv::spooler::testing::waitFor;
using namespace std::chrono_literals;

using qv::qvprint::test::kFastClock;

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
  // Everything up to the program's end, then its exit code; -1 when it
  // still runs once `limit` has passed (it is then stopped). Its side of
  // the terminal closes as it ends, a moment before it is gone.
  int finish(std::chrono::seconds limit) {
    readUntil(std::string(1, '\0'), limit);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exited_) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (r < 0 || std::chrono::steady_clock::now() >= until) {
        ::kill(pid_, SIGKILL);
        wait();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  const std::string& shown() const { return shown_; }
  // What a person types at the terminal.
  bool type(const std::string& text) {
    return ::write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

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
// Whether the printer's cover opens within `limit`.
bool coverOpens(const std::string& root, std::chrono::milliseconds limit) {
  return waitFor(
      [&] {
        ChildProcess status(QV_QVPRINTER, {"--port", "USB001", "ctl", "status"}, root);
        const std::string line = status.readLine(10s).value_or("");
        status.wait(10s);
        return line.find("cover-open") != std::string::npos;
      },
      limit);
}
void closeCover(const std::string& root) {
  ChildProcess close(QV_QVPRINTER, {"--port", "USB001", "ctl", "cover-close"}, root);
  EXPECT_EQ(close.wait(30s), 0);
}
// Closes the printer's cover once it has opened, or the job would wait for ever.
void closeCoverOnceOpen(const std::string& root, std::chrono::milliseconds limit) {
  EXPECT_TRUE(coverOpens(root, limit));
  closeCover(root);
}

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
  closeCoverOnceOpen(machine.root(), 120s);
  EXPECT_EQ(qvprint.finish(120s), 0) << qvprint.shown();
  EXPECT_NE(qvprint.shown().find("printed on QV kd"), std::string::npos) << qvprint.shown();
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

// A person who only presses Enter, on a fresh machine with a printer that
// reports its cartridges: Enter at each dialog takes the first-print "Yes",
// the cartridges as the printer reported them, and the alignment as shown;
// the page then prints, and the next print asks nothing.
TEST(QvprintOnATerminal, EnterAtEachDialogSetsThePrinterUpAndThePagePrints) {
  qv::platform::ScopedMachine machine;
  const std::string image = qv::spooler::testing::writeRampImage(machine.root());
  std::vector<std::string> env = kFastClock;
  env.push_back("QV_MACHINE=" + machine.root());
  const std::vector<std::string> print{QV_QVPRINT, "--model", "rh", "--quality", "draft", "--paper", "a6", image};
  {
    OnTerminal qvprint(print, env);
    ASSERT_TRUE(qvprint.started());
    // The first-print question, the identification, the alignment and its end.
    for (const char* dialog : {"[dialog 150:", "[dialog 155:", "[dialog 152:", "[dialog 163:"}) {
      ASSERT_TRUE(qvprint.readUntil(dialog, 120s)) << dialog << " never came:\n" << qvprint.shown();
      ASSERT_TRUE(qvprint.type("\n"));
    }
    EXPECT_EQ(qvprint.finish(300s), 0) << qvprint.shown();
    EXPECT_NE(qvprint.shown().find("the cartridge setup is done; the document prints"), std::string::npos)
        << qvprint.shown();
    EXPECT_NE(qvprint.shown().find("printed on QV rh"), std::string::npos) << qvprint.shown();
  }
  OnTerminal again(print, env);
  ASSERT_TRUE(again.started());
  EXPECT_EQ(again.finish(300s), 0) << again.shown();
  EXPECT_EQ(again.shown().find("[dialog"), std::string::npos) << "the second print asked:\n" << again.shown();
  EXPECT_NE(again.shown().find("printed on QV rh"), std::string::npos) << again.shown();
}

// What the socket says until it ends or `limit` passes with nothing more.
std::string readToEnd(int fd, int limitMs) {
  std::string said;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  for (ssize_t n; ::poll(&p, 1, limitMs) == 1 && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
    said.append(buf, static_cast<size_t>(n));
  return said;
}

// Another user's process connects to the socket: what it hears before the
// socket ends ("refused" for nothing).
std::string strangerHears(const std::string& path) {
  constexpr uid_t kStranger = 65534;
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kStranger) != 0 || ::setuid(kStranger) != 0) {
      said = "cannot become the stranger";
    } else if (const int fd = connectTo(path); fd < 0) {
      said = "cannot connect";
    } else {
      said = readToEnd(fd, 30000);
      if (said.empty()) said = "refused";
    }
    [[maybe_unused]] const ssize_t w = ::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

// The relay by which a running spooler asks the person at qvprint's
// terminal about the job's dialogs: it answers only the spooler's user,
// shows another process's dialog with its control bytes quoted, and serves
// a bounded number of connections at once, refusing those past it, so a
// flood of them costs it nothing; the job then prints.
TEST(QvprintOnATerminal, TheDialogRelayServesTheSpoolerOnly) {
  qv::platform::ScopedMachine machine;
  const std::string image = qv::spooler::testing::writeRampImage(machine.root());
  // A first print adds the printer, so that the spooler opens its port; its
  // first-print prompt goes unanswered.
  {
    ChildProcess first(QV_QVPRINT, {"--model", "kd", "--quality", "draft", "--paper", "a6", image}, machine.root(),
                       kFastClock);
    ASSERT_EQ(first.wait(180s), 0);
  }
  // The job then waits at the printer (its cover opened), with no dialog.
  ChildProcess printer(QV_QVPRINTER,
                       {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6", "--at", "5000",
                        "cover-open"},
                       machine.root(), kFastClock);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  ChildProcess spooler(QV_QVSPOOLER, {}, machine.root(), kFastClock);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));

  std::vector<std::string> env = kFastClock;
  env.push_back("QV_MACHINE=" + machine.root());
  OnTerminal qvprint({QV_QVPRINT, "--model", "kd", "--quality", "draft", "--paper", "a6", image}, env);
  ASSERT_TRUE(qvprint.started());
  // The first-print prompt, asked at the terminal before the document, is
  // closed by the person (the prompt's "No").
  const std::string relay = qv::platform::dialogs::relayPath(u"QV kd");
  bool prompted = false;
  ASSERT_TRUE(waitFor(
      [&] {
        // Typed once the prompt asks for it, so that nothing typed earlier is dropped.
        qvprint.readUntil("\n> ", 1s);
        const size_t prompt = qvprint.shown().find("\n[dialog 244: ");
        if (!prompted && prompt != std::string::npos && qvprint.shown().find("\n> ", prompt) != std::string::npos)
          prompted = qvprint.type("close\n");
        // The relay may listen before the prompt asks: both must have come.
        return prompted && fs::exists(relay);
      },
      180s))
      << qvprint.shown();

  // The job waits at the open cover, which asks nothing: a dialog of the
  // job's own (its check before the document, say) must not meet the flood
  // below, which takes every place the relay has and would leave it unanswered.
  ASSERT_TRUE(coverOpens(machine.root(), 180s)) << qvprint.shown();

  // A flood, each connection asking a dialog as soon as it is heard, so that
  // those heard stay: a few are, the rest are closed at once. The first
  // dialog is shown with the bytes that would steer the terminal quoted.
  const std::string dialog = "[dialog 12] Paper \x1B]0;owned\x07out\x1B[2J\n.\n";
  std::vector<int> flood;
  size_t heard = 0, closed = 0;
  for (int i = 0; i < 64; ++i) {
    const int fd = connectTo(relay);
    ASSERT_GE(fd, 0);
    flood.push_back(fd);
    const std::string hello = firstLine(fd, 30000);
    if (hello == "by person") {
      ++heard;
      EXPECT_EQ(::send(fd, dialog.data(), dialog.size(), MSG_NOSIGNAL), static_cast<ssize_t>(dialog.size()));
    } else {
      closed += hello.empty();
    }
  }
  EXPECT_EQ(heard, 8u) << "connections served at once";
  EXPECT_EQ(closed, 56u);
  EXPECT_TRUE(qvprint.readUntil("[dialog 12] Paper \\x1B]0;owned\\x07out\\x1B[2J", 60s)) << qvprint.shown();
  EXPECT_EQ(qvprint.shown().find("\x1B]0;owned"), std::string::npos) << "the dialog's bytes reached the terminal raw";
  for (const int fd : flood) ::close(fd);

  if (::geteuid() == 0) {
    // The folders opened to all, as an operator might: the relay's own check stands.
    for (fs::path at = fs::path(relay).parent_path(); at.string().size() >= machine.root().size();
         at = at.parent_path())
      ASSERT_EQ(::chmod(at.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(relay.c_str(), 0666), 0);
    EXPECT_EQ(strangerHears(relay), "refused");
    ASSERT_EQ(::chmod(machine.root().c_str(), 0700), 0);
  }

  closeCover(machine.root());
  EXPECT_EQ(qvprint.finish(180s), 0) << qvprint.shown();
  EXPECT_NE(qvprint.shown().find("printed on QV kd"), std::string::npos) << qvprint.shown();
  ::kill(spooler.pid(), SIGTERM);
  EXPECT_EQ(spooler.wait(30s), 0);
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

}  // namespace
