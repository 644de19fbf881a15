// qvprint's road when its hosts meet what an operator meets: a printer
// restarted between jobs, a dialog held open on one printer while another
// prints, programs interrupted or killed. Every host is a real process of
// the test's private machine, stopped by its id.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "platform/spooler.h"
#include "support/child_process.h"
#include "support/host_environment.h"
#include "support/spool_job.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using qv::spooler::testing::Bytes;
using qv::spooler::testing::readBytes;
using qv::spooler::testing::waitFor;
using qv::spooler::testing::jobsOf;
using namespace std::chrono_literals;

using qv::qvprint::test::kFastClock;

std::string textOf(const std::string& path) {
  const Bytes b = readBytes(path);
  return std::string(b.begin(), b.end());
}

// The windows sockets left in the machine's run/ folder, by name.
std::vector<std::string> windowSockets(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root + "/run", ec))
    if (e.path().filename().string().rfind("windows-", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

// A socket file nobody listens on, as a process that was killed leaves it.
bool leaveSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return made;
}

// The id of a process that has ended and been reaped.
pid_t deadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class QvprintHostsFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    root = machine.root();
    image = qv::spooler::testing::writeRampImage(root);
  }

  // qvprint on the page for `model`, running, its output into `out`, its
  // dialogs answered by `script` (none: no script).
  std::unique_ptr<ChildProcess> startQvprint(const std::string& model, const std::string& out,
                                             const std::optional<std::string>& script = std::nullopt) {
    std::vector<std::string> env = kFastClock;
    if (script) {
      const std::string path = out + ".script";
      std::ofstream(path) << *script;
      env.push_back("QV_DIALOG_SCRIPT=" + path);
    }
    return std::make_unique<ChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c", "exec \"$0\" \"$@\" >\"" + out + "\" 2>&1", QV_QVPRINT, "--model", model,
                                 "--quality", "draft", "--paper", "a6", image},
        root, env);
  }

  struct Said {
    int exit = -1;
    std::string text;
  };
  Said runQvprint(const std::string& model, const std::string& name,
                  const std::optional<std::string>& script = std::nullopt) {
    const std::string out = root + "/" + name + ".out";
    Said r;
    r.exit = startQvprint(model, out, script)->wait(180s);
    r.text = textOf(out);
    return r;
  }

  std::unique_ptr<ChildProcess> startPrinter(const std::string& model, const std::u16string& port,
                                             std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--model", model,   "--port", std::string(port.begin(), port.end()),
                                  "--quality", "draft", "--paper", "a6"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<ChildProcess>(QV_QVPRINTER, args, root, kFastClock);
    const std::string ready = *sp::printerReadyPath(port);
    EXPECT_TRUE(waitFor([&] { return fs::exists(ready) && textOf(ready).find(std::to_string(p->pid())) == 0; }, 60s))
        << "the printer on the port never became ready";
    return p;
  }

  std::unique_ptr<ChildProcess> startSpooler() {
    auto s = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, root, kFastClock);
    EXPECT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));
    return s;
  }

  static int stop(ChildProcess& p, int signal = SIGTERM) {
    ::kill(p.pid(), signal);
    return p.wait(60s);
  }

  std::string printed(const std::u16string& port = u"USB001") { return *sp::printedFolder(port); }

  qv::platform::ScopedMachine machine;
  std::string root;  // the machine's, or a case's own
  std::string image;
};

// The printer stopped or killed between two jobs and started again while
// the spooler runs on: the next job prints whole, nothing asked about the
// printer's communication.
TEST_F(QvprintHostsFaults, APrinterRestartedBetweenJobsPrintsTheNextJob) {
  const struct {
    const char* name;
    int signal;
    int exit;  // the printer's
  } kCases[] = {{"stopped", SIGTERM, 0}, {"killed", SIGKILL, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    qv::platform::ScopedMachine own;
    root = own.root();
    image = qv::spooler::testing::writeRampImage(root);
    {
      // A first print adds the printer, with hosts of its own.
      const Said added = runQvprint("kd", "added");
      ASSERT_EQ(added.exit, 0) << added.text;
      auto printer = startPrinter("kd", u"USB001");
      auto spooler = startSpooler();
      const Said first = runQvprint("kd", "first");
      EXPECT_EQ(first.exit, 0) << first.text;
      EXPECT_EQ(stop(*printer, c.signal), c.exit);
      printer = startPrinter("kd", u"USB001");
      const Said next = runQvprint("kd", "next");
      EXPECT_EQ(next.exit, 0) << next.text;
      EXPECT_EQ(next.text.find("Communication"), std::string::npos) << next.text;
      EXPECT_EQ(textOf(printed() + "/job-3.done"), "complete 1 pages\n");
      EXPECT_TRUE(readBytes(printed() + "/job-3.prn") == readBytes(printed() + "/job-2.prn"))
          << "the job after the restart differs from the one before";
      EXPECT_EQ(stop(*spooler), 0);
      EXPECT_EQ(stop(*printer), 0);
    }
  }
}

// A dialog held open on one printer's job does not hold the qvprint of
// another printer: its job spools and waits in its queue meanwhile, and
// prints once the first job has (the spooler prints one job at a time).
TEST_F(QvprintHostsFaults, AJobForAnotherPrinterQueuesWhileADialogIsOpen) {
  auto kdPrinter = startPrinter("kd", u"USB001", {"--at", "5000", "paper-out"});
  const std::string kdOut = root + "/kd.out";
  auto kd = startQvprint("kd", kdOut, "255 press 1\n255 wait 600000\n");
  const auto dialogOpen = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root + "/dialogs", ec))
      if (e.path().filename().string().find("-255.png") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(waitFor(dialogOpen, 180s)) << textOf(kdOut);

  const std::string kfOut = root + "/kf.out";
  auto kf = startQvprint("kf", kfOut);
  const auto kfQueued = [&] {
    const auto jobs = jobsOf(u"QV kf");
    return jobs.size() == 1 && !(jobs[0].second & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING));
  };
  EXPECT_TRUE(waitFor(kfQueued, 180s)) << "the other printer's job never reached its queue: " << textOf(kfOut);
  EXPECT_FALSE(fs::exists(printed(u"USB002") + "/job-1.done")) << "printed while the dialog was open";

  ChildProcess load(QV_QVPRINTER, {"--port", "USB001", "ctl", "load-paper"}, root);
  EXPECT_EQ(load.wait(30s), 0);
  EXPECT_EQ(kd->wait(180s), 0) << textOf(kdOut);
  EXPECT_EQ(kf->wait(180s), 0) << textOf(kfOut);
  EXPECT_EQ(textOf(printed() + "/job-1.done"), "complete 1 pages\n");
  EXPECT_EQ(textOf(printed(u"USB002") + "/job-1.done"), "complete 1 pages\n");
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "the spooler qvprint started still runs";
  EXPECT_EQ(stop(*kdPrinter), 0);
}

// Each program removes the socket by which others reach its windows when it
// ends, also when interrupted; one that was killed leaves its socket, which
// the next program to make one removes, leaving those of live processes.
TEST_F(QvprintHostsFaults, ProgramsLeaveNoWindowSocketsBehind) {
  const std::string run = root + "/run";
  fs::create_directories(run);
  const std::string dead = run + "/windows-" + std::to_string(deadPid());
  const std::string live = run + "/windows-" + std::to_string(::getpid());
  ASSERT_TRUE(leaveSocket(dead));
  ASSERT_TRUE(leaveSocket(live));

  const Said printed = runQvprint("kd", "ended");
  EXPECT_EQ(printed.exit, 0) << printed.text;
  EXPECT_FALSE(fs::exists(dead)) << "a killed process's socket stayed";
  EXPECT_TRUE(fs::exists(live)) << "a live process's socket was removed";
  ::unlink(live.c_str());
  EXPECT_EQ(windowSockets(root), std::vector<std::string>{}) << "after a run to its end";

  const struct {
    const char* name;
    int signal;
  } kInterrupts[] = {{"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}};
  for (const auto& c : kInterrupts) {
    SCOPED_TRACE(c.name);
    auto printer = startPrinter("kd", u"USB001", {"--at", "5000", "cover-open"});
    const std::string out = root + "/interrupted.out";
    auto qvprint = startQvprint("kd", out);
    const std::string own = run + "/windows-" + std::to_string(qvprint->pid());
    const auto coverOpen = [&] {
      ChildProcess status(QV_QVPRINTER, {"--port", "USB001", "ctl", "status"}, root);
      const std::string line = status.readLine(10s).value_or("");
      status.wait(10s);
      return line.find("cover-open") != std::string::npos;
    };
    ASSERT_TRUE(waitFor([&] { return fs::exists(own) && coverOpen(); }, 180s)) << textOf(out);
    ::kill(qvprint->pid(), c.signal);
    EXPECT_NE(qvprint->wait(60s), 0) << "qvprint went on after the signal";
    EXPECT_EQ(windowSockets(root), std::vector<std::string>{}) << textOf(out);
    EXPECT_EQ(stop(*printer), 0);
  }
}

}  // namespace
