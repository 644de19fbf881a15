// qvprint's default road through the real hosts: the job the framework host
// leaves in the queue goes through qvspooler, the model's monitor and the
// port monitor into qvprinter. qvprint starts the hosts it needs and stops
// them by their ids; each run has a private machine.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "decode/spool_file.h"
#include "models/model.h"
#include "models/ui_profile.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/process.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/child_process.h"
#include "support/clock_speed.h"
#include "support/spool_job.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using qv::spooler::testing::Bytes;
using qv::spooler::testing::readBytes;
using qv::spooler::testing::waitFor;
using namespace std::chrono_literals;

// The monitor's seconds of waiting (the check's exchanges among them) pass
// in a tenth of the time: faster, its windows for the printer's replies
// shrink below what a starved machine gives the printer to answer in.
const std::vector<std::string> kDriverDir{"QV_DRIVER_DIR=" QV_DRIVER_DIR};

std::optional<pid_t> pidIn(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Running, not a zombie waiting for a parent that is gone.
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

const Bytes kStatusQuery{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};

// Pages on A6, a quarter of Letter, to keep each run short.
// A print's deadline on the hosts' clock, for roads that wait minutes of it.
constexpr unsigned kPrintClockMs = 1'200'000;

class QvprintSpoolerRoad : public ::testing::Test {
 protected:
  void SetUp() override { image = qv::spooler::testing::writeRampImage(machine.root()); }

  // Runs qvprint on the page to its end; its lines of output.
  std::vector<std::string> run(std::vector<std::string> args) {
    std::vector<std::string> all{"--model", model, "--quality", "draft", "--paper", "a6", image};
    all.insert(all.end(), args.begin(), args.end());
    auto p = std::make_unique<ChildProcess>(QV_QVPRINT, all, machine.root(), kDriverDir);
    std::vector<std::string> lines;
    while (std::optional<std::string> line = p->readLine(120s)) lines.push_back(*line);
    EXPECT_EQ(p->wait(120s), 0);
    return lines;
  }

  // The command stream inside a spool file qvprint wrote.
  Bytes streamOf(const std::string& spoolPath) {
    const Bytes spool = readBytes(spoolPath);
    const qv::decode::SpoolSplit split = qv::decode::splitSpoolFile(spool, qv::decode::ejectCommandOf(*qv::findModel(model)));
    EXPECT_TRUE(split) << split.error.message;
    return Bytes(spool.begin() + static_cast<ptrdiff_t>(split.framing.streamBegin),
                 spool.begin() + static_cast<ptrdiff_t>(split.framing.streamEnd));
  }

  struct Said {
    int exit = -1;
    std::string text;  // standard output and error
  };
  // qvprint's default road on the page, its dialogs answered by `script`
  // (none: nobody answers them).
  Said runWith(const std::string& script) {
    const std::string out = machine.root() + "/qvprint.out";
    Said r;
    r.exit = startQvprint(script.empty() ? std::nullopt : std::optional(script), out)->wait(120s, kPrintClockMs);
    const Bytes b = readBytes(out);
    r.text.assign(b.begin(), b.end());
    return r;
  }

  // qvprint's default road on the page, running, its output into `out`,
  // its dialogs answered by `script` (none: no script at all).
  // `pages` copies of the page make one document.
  std::unique_ptr<ChildProcess> startQvprint(const std::optional<std::string>& script, const std::string& out,
                                             int pages = 1) {
    std::vector<std::string> env = kDriverDir;
    if (script) {
      const std::string path = out + ".script";
      std::ofstream(path) << *script;
      env.push_back("QV_DIALOG_SCRIPT=" + path);
    }
    std::vector<std::string> args{"-c",      "exec \"$0\" \"$@\" >\"" + out + "\" 2>&1",
                                  QV_QVPRINT, "--model",
                                  model,     "--quality",
                                  "draft",   "--paper",
                                  "a6"};
    args.insert(args.end(), static_cast<size_t>(pages), image);
    return std::make_unique<ChildProcess>("/bin/sh", args, machine.root(), env);
  }

  // The printer on the port, ready, with qvprint's settings of the page.
  std::unique_ptr<ChildProcess> startPrinter() {
    auto p = std::make_unique<ChildProcess>(
        QV_QVPRINTER,
        std::vector<std::string>{"--model", model, "--port", "USB001", "--quality", "draft", "--paper", "a6", "--draw"},
        machine.root(), kDriverDir);
    EXPECT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
    return p;
  }

  // The printer on the port, ready, `fault` planned 5000 bytes into what it prints.
  std::unique_ptr<ChildProcess> startPrinterWith(const std::string& fault) {
    auto p = std::make_unique<ChildProcess>(
        QV_QVPRINTER,
        std::vector<std::string>{"--model", model, "--port", "USB001", "--quality", "draft", "--paper", "a6", "--draw",
                                 "--at", "5000", fault},
        machine.root(), kDriverDir);
    EXPECT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
    return p;
  }

  std::string printed() { return *sp::printedFolder(u"USB001"); }
  std::string printerReady() { return *sp::printerReadyPath(u"USB001"); }

  qv::platform::ScopedMachine machine;
  // The hosts' clock, ten times real speed, is also this process's (they
  // inherit it): a wait here reads the clock they run on.
  const qv::platform::testing::ScopedClockSpeed fast{10};
  std::string image;
  std::string model = "kd";
};

// The status of the first job of the model's printer; nothing without one.
std::optional<DWORD> firstJobStatus(const std::string& model = "kd") {
  std::u16string name = u"QV " + std::u16string(model.begin(), model.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return std::nullopt;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 10, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> b(needed + sizeof(JOB_INFO_2W));
  std::optional<DWORD> status;
  if (EnumJobsW(h, 0, 10, 2, b.data(), static_cast<DWORD>(b.size()), &needed, &returned) && returned)
    status = reinterpret_cast<const JOB_INFO_2W*>(b.data())->Status;
  ClosePrinter(h);
  return status;
}

// A dialog of this id has been shown on the machine (its picture is kept).
bool dialogShown(const std::string& root, int id) {
  std::error_code ec;
  const std::string tail = "-" + std::to_string(id) + ".png";
  for (const auto& e : fs::directory_iterator(root + "/dialogs", ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return true;
  }
  return false;
}

// A fault of the printer in the middle of the job, answered in the
// monitor's dialog (or, without one, in the queue), then mended at the
// printer: every road ends, Cancel Printing at once even while the fault
// stays, and the next job prints.
struct FaultRoad {
  const char* name;
  const char* fault;   // the printer's command, planned 5000 bytes into the job
  const char* script;  // the person's answers
  int shown;           // the dialog the mending waits for (0: none, the fault itself)
  const char* mend;    // the printer's command that clears the fault
  int exit;
  const char* said;     // in qvprint's output
  const char* verdict;  // the printer's of the first job
  bool cancelInQueue = false;  // the person cancels with qvadmin once the fault shows
  bool mendAfterExit = false;  // qvprint ends while the fault stays
  // The documents the job became at the printer: a copy cut by the fault,
  // then the one printed again from its start; `verdict` is the last one's.
  unsigned copies = 1;
  // Of the hosts' clock: a road that spends many minutes of it runs faster.
  double clockSpeed = 10;
};

const FaultRoad kFaultRoads[] = {
    {"PaperOutCancelled", "paper-out", "255 press 2\n", 252, "load-paper", 1,
     "job 1 was cancelled by the dialog script at the \"Out of Paper\" dialog (255)", "cancelled\n", false, true},
    {"PaperOutCancelledWithNobodyToAnswer", "paper-out", "", 252, "load-paper", 1,
     "job 1 was cancelled with nobody to answer the \"Out of Paper\" dialog (255)", "cancelled\n", false, true},
    {"PaperOutContinued", "paper-out", "255 press 1\n255 wait 600000\n", 255, "load-paper", 0,
     "printed on QV kd", "complete 1 pages\n"},
    {"JamCancelled", "jam", "253 press 2\n", 253, "clear", 1, "job 1 was cancelled by the printer: the paper jammed",
     "cancelled\n"},
    {"JamClearedAndContinued", "jam", "253 wait 600000\n", 253, "clear", 1,
     "job 1 was cancelled by the printer: the paper jammed", "cancelled\n"},
    {"FailureClosed", "failure", "266 press 2\n", 266, "clear", 1, "job 1 was cancelled by the printer: it reported a failure",
     "cancelled\n"},
    {"FailureClearedAndContinued", "failure", "266 wait 600000\n", 266, "clear", 1,
     "job 1 was cancelled by the printer: it reported a failure", "cancelled\n"},
    {"SilentTalksAgain", "silent", "", 0, "talk", 0, "printed on QV kd", "complete 1 pages\n"},
    {"CoverClosedAgain", "cover-open", "", 0, "cover-close", 0, "printed on QV kd", "complete 1 pages\n"},
    // The monitor flushes the cancelled job into a printer that takes
    // nothing, each block given up after its write time-out: minutes.
    {"CoverOpenCancelledInTheQueue", "cover-open", "", 0, "cover-close", 1, "job 1 was cancelled in the queue",
     "cancelled\n", true, true, 1, 100},
    // The person leaves the dialog open and cancels the job in the queue.
    {"PaperOutCancelledInTheQueueWithItsDialogOpen", "paper-out", "255 wait 600000\n", 255, "load-paper", 1,
     "job 1 was cancelled in the queue", "cancelled\n", true, true},
    // The monitor may find the printer gone while it flushes the job and
    // report that as a printing failure.
    {"DisconnectCancelledInTheQueue", "disconnect", "", 0, "reconnect", 1, "job 1 was cancelled", "cancelled\n", true,
     true},
    // The copy the printer lost with the connection is cut; the job prints
    // again from its start once the printer answers again.
    {"DisconnectReconnected", "disconnect", "", 0, "reconnect", 0, "printed on QV kd", "complete 1 pages\n", false,
     false, 2},
};

void PrintTo(const FaultRoad& c, std::ostream* os) { *os << c.name; }

class QvprintFaultRoad : public QvprintSpoolerRoad, public ::testing::WithParamInterface<FaultRoad> {};

TEST_P(QvprintFaultRoad, EndsAndTheNextJobPrints) {
  const FaultRoad& c = GetParam();
  const qv::platform::testing::ScopedClockSpeed speed(c.clockSpeed);
  const std::unique_ptr<ChildProcess> printerHost = startPrinterWith(c.fault);
  ChildProcess& printer = *printerHost;
  const std::string out = machine.root() + "/fault.out";
  const std::unique_ptr<ChildProcess> firstRun = startQvprint(std::string(c.script), out);
  ChildProcess& first = *firstRun;
  // Mended once the person saw the dialog, or, without one, once the
  // printer shows the fault.
  auto faultShows = [&] {
    ChildProcess status(QV_QVPRINTER, {"--port", "USB001", "ctl", "status"}, machine.root());
    const std::string line = status.readLine(10s).value_or("");
    status.wait(10s);
    return line.find(c.fault) != std::string::npos;
  };
  EXPECT_TRUE(waitFor([&] { return c.shown ? dialogShown(machine.root(), c.shown) : faultShows(); }, 120s));
  if (c.cancelInQueue) {
    ChildProcess cancel(QV_QVADMIN, {"cancel", "1"}, machine.root());
    EXPECT_EQ(cancel.wait(30s), 0);
  }
  auto mend = [&] {
    ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", c.mend}, machine.root());
    EXPECT_EQ(ctl.wait(30s), 0);
  };
  if (!c.mendAfterExit) mend();
  const Bytes said = readBytes(out);
  EXPECT_EQ(first.wait(120s, kPrintClockMs), c.exit) << std::string(said.begin(), said.end());
  if (c.mendAfterExit) {
    EXPECT_TRUE(faultShows()) << "the fault was mended before qvprint ended";
    mend();
  }
  const Bytes after = readBytes(out);
  EXPECT_NE(std::string(after.begin(), after.end()).find(c.said), std::string::npos)
      << std::string(after.begin(), after.end());
  EXPECT_FALSE(firstJobStatus()) << "the job stayed queued";
  // The printer writes its verdict once the document has ended, in its own time.
  auto verdictOf = [&](unsigned document) {
    const std::string path = printed() + "/job-" + std::to_string(document) + ".done";
    EXPECT_TRUE(waitFor([&] { return fs::exists(path); }, 120s)) << path;
    const Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
  };
  for (unsigned cut = 1; cut < c.copies; ++cut) EXPECT_EQ(verdictOf(cut), "cancelled\n");
  EXPECT_EQ(verdictOf(c.copies), c.verdict);

  const Said next = runWith("");
  EXPECT_EQ(next.exit, 0) << next.text;
  const Bytes done = readBytes(printed() + "/job-" + std::to_string(c.copies + 1) + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, QvprintFaultRoad, ::testing::ValuesIn(kFaultRoads),
                         [](const ::testing::TestParamInfo<FaultRoad>& i) { return std::string(i.param.name); });

// A spooler that runs as a service, with nobody to answer its dialogs: the
// monitor's paper-out dialog is answered by the qvprint whose job it is
// (here from its script, as from its terminal), and the road ends.
struct RelayedAnswer {
  const char* name;
  const char* script;  // null: no script and no terminal, nobody answers
  int exit;
  const char* said;
  qv::platform::dialogs::Answerer answerer = qv::platform::dialogs::Answerer::script;
};

void PrintTo(const RelayedAnswer& c, std::ostream* os) { *os << c.name; }

const RelayedAnswer kRelayedAnswers[] = {
    {"Continue", "255 press 1\n255 wait 600000\n", 0, "printed on QV kd"},
    {"CancelPrinting", "255 press 2\n252 press 2\n", 1,
     "job 2 was cancelled by the dialog script at the \"Out of Paper\" dialog (255)"},
    {"NobodyToAnswer", nullptr, 1, "job 2 was cancelled with nobody to answer the \"Out of Paper\" dialog (255)",
     qv::platform::dialogs::Answerer::nobody},
};

class QvprintRelayedDialogs : public QvprintSpoolerRoad, public ::testing::WithParamInterface<RelayedAnswer> {};

TEST_P(QvprintRelayedDialogs, ReachTheSubmitterOfTheJob) {
  const RelayedAnswer& c = GetParam();
  // A first print adds the printer, so that the spooler opens its port.
  const Said first = runWith("");
  ASSERT_EQ(first.exit, 0) << first.text;
  const std::unique_ptr<ChildProcess> printerHost = startPrinterWith("paper-out");
  ChildProcess& printer = *printerHost;
  ChildProcess spooler(QV_QVSPOOLER, {}, machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));

  const std::string out = machine.root() + "/relay.out";
  const std::unique_ptr<ChildProcess> secondRun =
      startQvprint(c.script ? std::optional<std::string>(c.script) : std::nullopt, out);
  ChildProcess& second = *secondRun;
  if (c.exit == 0) {
    // Continue keeps the dialog up until the paper is in.
    EXPECT_TRUE(waitFor([&] { return dialogShown(machine.root(), 255); }, 120s));
    ChildProcess load(QV_QVPRINTER, {"--port", "USB001", "ctl", "load-paper"}, machine.root());
    EXPECT_EQ(load.wait(30s), 0);
  }
  EXPECT_EQ(second.wait(120s), c.exit);
  const Bytes said = readBytes(out);
  EXPECT_NE(std::string(said.begin(), said.end()).find(c.said), std::string::npos)
      << std::string(said.begin(), said.end());
  bool answeredBySpooler = false;
  for (const auto& d : qv::platform::dialogs::loggedSince(0, nullptr))
    if (d.dialogId == 255 && d.pid == spooler.pid()) answeredBySpooler = d.answerer == c.answerer;
  EXPECT_TRUE(answeredBySpooler) << "the spooler's dialog was not answered as expected";
  if (c.exit != 0) {
    // The spooler that runs on drops the cancelled job once the paper is in.
    ChildProcess load(QV_QVPRINTER, {"--port", "USB001", "ctl", "load-paper"}, machine.root());
    EXPECT_EQ(load.wait(30s), 0);
    EXPECT_TRUE(waitFor([] { return !firstJobStatus(); }, 120s)) << "the cancelled job stayed queued";
  }
  ::kill(spooler.pid(), SIGTERM);
  EXPECT_EQ(spooler.wait(30s), 0);
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, QvprintRelayedDialogs, ::testing::ValuesIn(kRelayedAnswers),
                         [](const ::testing::TestParamInfo<RelayedAnswer>& i) { return std::string(i.param.name); });

// A job cut at paper out while the spooler keeps its connection to the
// printer: the monitor flushes it with zeros, the printer leaves the cut
// document, and the next job prints whole after it.
class QvprintCutAtPaperOut : public QvprintSpoolerRoad, public ::testing::WithParamInterface<const char*> {};

TEST_P(QvprintCutAtPaperOut, LeavesThePrinterReadyForTheNextJob) {
  model = GetParam();
  // A first print adds the printer, so that the spooler opens its port.
  const Said first = runWith("");
  ASSERT_EQ(first.exit, 0) << first.text;
  const std::unique_ptr<ChildProcess> printer = startPrinterWith("paper-out");
  ChildProcess spooler(QV_QVSPOOLER, {}, machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));
  const auto document = [&](size_t n) { return printed() + "/job-" + std::to_string(n); };
  const size_t before = std::count_if(fs::directory_iterator(printed()), fs::directory_iterator(), [](const auto& e) {
    return e.path().extension() == ".prn";
  });

  const Said cut = runWith("255 press 2\n252 press 2\n");
  EXPECT_EQ(cut.exit, 1) << cut.text;
  ChildProcess load(QV_QVPRINTER, {"--port", "USB001", "ctl", "load-paper"}, machine.root());
  EXPECT_EQ(load.wait(30s), 0);
  EXPECT_TRUE(waitFor([&] { return firstJobStatus(model) == std::nullopt; }, 120s)) << "the cut job stayed queued";
  EXPECT_TRUE(waitFor([&] { return fs::exists(document(before + 1) + ".done"); }, 120s))
      << "the printer stayed inside the cut document";
  const Bytes cutDone = readBytes(document(before + 1) + ".done");
  EXPECT_EQ(std::string(cutDone.begin(), cutDone.end()), "cancelled\n");

  const std::string spool = machine.root() + "/next.prn";
  run({"-o", spool, "--spooler"});
  const Bytes done = readBytes(document(before + 2) + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  EXPECT_TRUE(readBytes(document(before + 2) + ".prn") == streamOf(spool)) << "the printer's stream differs";
  EXPECT_FALSE(fs::exists(document(before + 3) + ".prn")) << "a job printed twice";
  ::kill(spooler.pid(), SIGTERM);
  EXPECT_EQ(spooler.wait(30s), 0);
  ::kill(printer->pid(), SIGTERM);
  EXPECT_EQ(printer->wait(30s), 0);
  EXPECT_EQ(qv::spooler::testing::machineIntegrity(machine.root()), "ok");
}

INSTANTIATE_TEST_SUITE_P(Models, QvprintCutAtPaperOut, ::testing::Values("kd", "kf"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The jobs of the printer's queue, with their status.
std::vector<std::pair<DWORD, DWORD>> queuedJobs() { return qv::spooler::testing::jobsOf(u"QV kd"); }

// Files of a folder whose names end so.
size_t filesEnding(const std::string& folder, const std::string& tail) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    n += name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  }
  return n;
}

// qvprint ends while it spools, on a machine whose spooler and printer run
// on: stopped, killed, or out of disk space. The job goes with its partial
// spool file, nothing of it reaches the printer, and the next job prints.
struct SpoolingEnd {
  const char* name;
  int signal;                     // sent once the spool file holds bytes (0: none)
  std::optional<uint64_t> room;   // what the spool files may take
  const char* said;               // in qvprint's output
};

void PrintTo(const SpoolingEnd& c, std::ostream* os) { *os << c.name; }

const SpoolingEnd kSpoolingEnds[] = {
    {"Stopped", SIGTERM, std::nullopt, ""},
    {"Killed", SIGKILL, std::nullopt, ""},
    {"DiskFull", 0, 100000, "the spool file could not be written (error 112: There is not enough space on the disk.)"},
};

class QvprintEndedWhileSpooling : public QvprintSpoolerRoad, public ::testing::WithParamInterface<SpoolingEnd> {};

TEST_P(QvprintEndedWhileSpooling, LeavesNothingBehindAndTheNextJobPrints) {
  const SpoolingEnd& c = GetParam();
  // A first print adds the printer, so that the spooler opens its port.
  const Said first = runWith("");
  ASSERT_EQ(first.exit, 0) << first.text;
  const std::unique_ptr<ChildProcess> printer = startPrinter();
  ChildProcess spooler(QV_QVSPOOLER, {}, machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));
  const std::string spoolFolder = fs::path(*sp::spoolFilePath(1)).parent_path().string();
  const size_t documentsBefore = filesEnding(printed(), ".prn");

  // Many pages, so that the spool file takes bytes long before the end.
  if (c.room) qv::platform::spooler::limitSpoolRoom(*c.room);
  const std::string out = machine.root() + "/cut.out";
  const std::unique_ptr<ChildProcess> cut = startQvprint(std::nullopt, out, 60);
  if (c.signal) {
    ASSERT_TRUE(waitFor(
        [&] {
          for (const auto& [id, status] : queuedJobs()) {
            std::error_code ec;
            if ((status & JOB_STATUS_SPOOLING) && fs::file_size(*sp::spoolFilePath(id), ec) > 0 && !ec) return true;
          }
          return false;
        },
        120s))
        << "the job never spooled";
    ::kill(cut->pid(), c.signal);
    cut->wait(60s);
  } else {
    EXPECT_NE(cut->wait(120s), 0);
  }
  qv::platform::spooler::limitSpoolRoom(std::nullopt);
  const Bytes said = readBytes(out);
  EXPECT_NE(std::string(said.begin(), said.end()).find(c.said), std::string::npos)
      << std::string(said.begin(), said.end());

  EXPECT_TRUE(waitFor([] { return queuedJobs().empty(); }, 120s)) << "the cut job stayed queued";
  EXPECT_EQ(filesEnding(spoolFolder, ".spl"), 0u) << "a spool file stayed";
  const Said next = runWith("");
  EXPECT_EQ(next.exit, 0) << next.text;
  EXPECT_EQ(filesEnding(printed(), ".prn"), documentsBefore + 1) << "the cut job reached the printer";
  const Bytes done = readBytes(printed() + "/job-" + std::to_string(documentsBefore + 1) + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  ::kill(spooler.pid(), SIGTERM);
  EXPECT_EQ(spooler.wait(30s), 0);
  ::kill(printer->pid(), SIGTERM);
  EXPECT_EQ(printer->wait(30s), 0);
  EXPECT_EQ(qv::spooler::testing::machineIntegrity(machine.root()), "ok");
}

INSTANTIATE_TEST_SUITE_P(Ends, QvprintEndedWhileSpooling, ::testing::ValuesIn(kSpoolingEnds),
                         [](const ::testing::TestParamInfo<SpoolingEnd>& i) { return std::string(i.param.name); });

// Ten qvprint at once on a machine with no hosts running: each takes its
// turn, so every job prints once and whole into a document of its own, and
// the hosts they started are all stopped.
TEST_F(QvprintSpoolerRoad, TenAtOnceAllPrintOnce) {
  constexpr int kRuns = 10;
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (int i = 0; i < kRuns; ++i)
    runs.push_back(startQvprint(std::nullopt, machine.root() + "/run-" + std::to_string(i) + ".out"));
  std::set<std::string> streams;
  for (int i = 0; i < kRuns; ++i) {
    const int exit = runs[i]->wait(300s);
    const Bytes said = readBytes(machine.root() + "/run-" + std::to_string(i) + ".out");
    const std::string text(said.begin(), said.end());
    EXPECT_EQ(exit, 0) << text;
    const size_t at = text.find("qvprint: command stream in ");
    if (at != std::string::npos) streams.insert(text.substr(at, text.find('\n', at) - at));
  }
  EXPECT_EQ(streams.size(), static_cast<size_t>(kRuns)) << "two runs named one document";
  for (int n = 1; n <= kRuns; ++n) {
    const Bytes done = readBytes(printed() + "/job-" + std::to_string(n) + ".done");
    EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n") << "document " << n;
  }
  EXPECT_FALSE(fs::exists(printed() + "/job-" + std::to_string(kRuns + 1) + ".prn")) << "a job printed twice";
  EXPECT_TRUE(queuedJobs().empty());
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "a spooler qvprint started still runs";
  EXPECT_FALSE(fs::exists(printerReady())) << "a printer qvprint started still runs";
  EXPECT_EQ(qv::spooler::testing::machineIntegrity(machine.root()), "ok");
}

// Several qvprint writing to files at once on a fresh machine: each sets up
// the model's printer or finds it set up by another, and all write the
// same stream.
TEST_F(QvprintSpoolerRoad, SeveralWritingToFilesAtOnceShareTheNewPrinter) {
  constexpr int kRuns = 6;
  std::vector<std::unique_ptr<ChildProcess>> runs;
  const auto file = [&](int i) { return machine.root() + "/file-" + std::to_string(i); };
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<ChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c", "exec \"$0\" \"$@\" >\"" + file(i) + ".out\" 2>&1", QV_QVPRINT, "--model",
                                 "kd", "--quality", "draft", "--paper", "a6", image, "-o", file(i) + ".prn"},
        machine.root(), kDriverDir));
  }
  for (int i = 0; i < kRuns; ++i) {
    const int exit = runs[i]->wait(300s);
    const Bytes said = readBytes(file(i) + ".out");
    EXPECT_EQ(exit, 0) << std::string(said.begin(), said.end());
  }
  const Bytes first = readBytes(file(0) + ".prn");
  EXPECT_FALSE(first.empty());
  for (int i = 1; i < kRuns; ++i) EXPECT_TRUE(readBytes(file(i) + ".prn") == first) << "run " << i;
  EXPECT_EQ(qv::spooler::testing::machineIntegrity(machine.root()), "ok");
}

// The printer's disk fills while it writes its copy of a job (its folder
// alone, or the whole disk, the queue's store with it): the document is
// reported failed, not complete, the job stays in the queue in error saying
// why, once the queue can be written again, the printer runs on, the next
// job prints once there is room again, and a restart prints the first whole.
struct OutOfRoom {
  const char* name;
  bool wholeDisk;
};

void PrintTo(const OutOfRoom& c, std::ostream* os) { *os << c.name; }

const OutOfRoom kOutOfRoom[] = {{"PrinterFolder", false}, {"WholeDisk", true}};

class QvprintOutOfRoom : public QvprintSpoolerRoad, public ::testing::WithParamInterface<OutOfRoom> {};

TEST_P(QvprintOutOfRoom, FailsTheDocumentKeepsTheJobAndPrintsTheNext) {
  const OutOfRoom& c = GetParam();
  const std::string log = machine.root() + "/printer.log";
  ChildProcess printer("/bin/sh",
                       {"-c", "exec \"$0\" \"$@\" 2>\"" + log + "\"", QV_QVPRINTER, "--model", "kd", "--port",
                        "USB001", "--quality", "draft", "--paper", "a6"},
                       machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
  qv::platform::spooler::limitPrintedRoom(3000, c.wholeDisk);
  const std::string out = machine.root() + "/cut.out";
  const std::unique_ptr<ChildProcess> cutRun = startQvprint(std::nullopt, out);
  const std::string job = printed() + "/job-1";
  // The verdict stays out of the room, so it comes also on a full disk.
  const bool verdict = waitFor([&] { return fs::exists(job + ".done"); }, 120s);
  // The spooler qvprint started, stopped here should qvprint be killed.
  struct StopLeftOver {
    std::optional<pid_t> pid;
    ~StopLeftOver() {
      if (pid && running(*pid)) ::kill(*pid, SIGKILL);
    }
  } spooler{pidIn(*sp::spoolerReadyPath())};
  if (c.wholeDisk) {
    // The spooler heard the verdict and met the full store.
    EXPECT_TRUE(waitFor(
        [&] {
          const Bytes b = readBytes(out);
          return std::string(b.begin(), b.end()).find("qvspooler: the queue cannot take how job 1 ended") !=
                 std::string::npos;
        },
        120s))
        << "the spooler never met the full disk";
    const std::optional<DWORD> during = firstJobStatus();
    EXPECT_TRUE(during && !(*during & JOB_STATUS_PRINTED)) << "the job went as printed while the disk was full";
  }
  qv::platform::spooler::limitPrintedRoom(std::nullopt);
  ASSERT_TRUE(verdict) << "the printer gave no verdict";
  Said cut;
  cut.exit = cutRun->wait(120s, kPrintClockMs);
  const Bytes cutSaid = readBytes(out);
  cut.text.assign(cutSaid.begin(), cutSaid.end());
  EXPECT_NE(cut.exit, 0) << cut.text;
  const std::string failed = "failed: cannot write " + job + ".prn: No space left on device";
  EXPECT_NE(cut.text.find("qvprint: job 1 did not print: the printer could not keep it whole (cannot write " + job +
                          ".prn: No space left on device); it stays in the queue in error"),
            std::string::npos)
      << cut.text;
  const std::optional<DWORD> inError = firstJobStatus();
  ASSERT_TRUE(inError) << "the job left the queue as if printed";
  EXPECT_EQ(*inError & (JOB_STATUS_ERROR | JOB_STATUS_PRINTED | JOB_STATUS_PRINTING), JOB_STATUS_ERROR);
  const Bytes done = readBytes(job + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), failed + "\n");
  EXPECT_FALSE(fs::exists(job + "-page-1.png")) << "a partial copy was drawn";
  const Bytes said = readBytes(log);
  const std::string text(said.begin(), said.end());
  EXPECT_NE(text.find("qvprinter: cannot write " + job + ".prn"), std::string::npos) << text;
  EXPECT_NE(text.find("qvprinter: cannot write received.bin"), std::string::npos) << text;
  ASSERT_TRUE(running(printer.pid())) << "the printer ended";

  const Said next = runWith("");
  EXPECT_EQ(next.exit, 0) << next.text;
  const Bytes nextDone = readBytes(printed() + "/job-2.done");
  EXPECT_EQ(std::string(nextDone.begin(), nextDone.end()), "complete 1 pages\n");
  EXPECT_EQ(queuedJobs().size(), 1u) << "the job kept in error went";
  ChildProcess restart(QV_QVADMIN, {"restart", "1"}, machine.root());
  EXPECT_EQ(restart.wait(30s), 0);
  ChildProcess once(QV_QVSPOOLER, {"--once"}, machine.root(), kDriverDir);
  EXPECT_EQ(once.wait(120s), 0);
  const Bytes again = readBytes(printed() + "/job-3.done");
  EXPECT_EQ(std::string(again.begin(), again.end()), "complete 1 pages\n");
  EXPECT_TRUE(readBytes(printed() + "/job-3.prn") == readBytes(printed() + "/job-2.prn"))
      << "the job printed again differs from the same page printed whole";
  EXPECT_TRUE(queuedJobs().empty());
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
  EXPECT_EQ(qv::spooler::testing::machineIntegrity(machine.root()), "ok");
}

INSTANTIATE_TEST_SUITE_P(Full, QvprintOutOfRoom, ::testing::ValuesIn(kOutOfRoom),
                         [](const ::testing::TestParamInfo<OutOfRoom>& i) { return std::string(i.param.name); });

// A printer that cannot read what it is sent (a kf printer answering as a
// kd one): qvprint ends naming why, and the job stays in the queue in error,
// not marked printed.
TEST_F(QvprintSpoolerRoad, AJobThePrinterCannotDecodeEndsTheRunAndStaysInTheQueue) {
  // The first-print prompt comes on every run, as this printer asks for the
  // host's values; unanswered, the job goes on.
  ChildProcess printer(QV_QVPRINTER, {"--model", "kf", "--port", "USB001", "--quality", "draft", "--paper", "a6"},
                       machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
  const std::string kdId = std::to_string(qv::uiRules(qv::findModel("kd")->id).deviceId);
  ChildProcess answerAsKd(QV_QVPRINTER, {"--port", "USB001", "ctl", "set", "19", kdId}, machine.root());
  ASSERT_EQ(answerAsKd.wait(30s), 0);

  const Said run = runWith("");
  EXPECT_EQ(run.exit, 1) << run.text;
  EXPECT_NE(run.text.find("qvprint: job 1 did not print: the printer could not decode it (byte "), std::string::npos)
      << run.text;
  EXPECT_NE(run.text.find("it stays in the queue in error (qvadmin cancel 1 removes it)"), std::string::npos)
      << run.text;
  const std::optional<DWORD> status = firstJobStatus();
  ASSERT_TRUE(status) << "the job left the queue";
  EXPECT_TRUE(*status & JOB_STATUS_ERROR) << *status;
  EXPECT_FALSE(*status & JOB_STATUS_PRINTED) << *status;
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

// Printers of two models on one machine: the second model's printer gets a
// port of its own, so each model's jobs reach its own monitor and printer,
// in turn and back again.
TEST_F(QvprintSpoolerRoad, PrintersOfTwoModelsPrintEachOnItsOwnPort) {
  const struct {
    const char* model;
    const char16_t* port;
  } turns[] = {{"rj", u"USB001"}, {"kd", u"USB002"}, {"rj", u"USB001"}};
  for (const auto& turn : turns) {
    model = turn.model;
    SCOPED_TRACE(model);
    const std::vector<std::string> said = run({});
    const std::string stream = "qvprint: command stream in " + *sp::printedFolder(turn.port) + "/job-";
    EXPECT_NE(std::find_if(said.begin(), said.end(), [&](const std::string& l) { return l.rfind(stream, 0) == 0; }),
              said.end())
        << ::testing::PrintToString(said);
  }
}

// Written to a file and printed: the printer's copy is the stream inside the
// spool file, its page the spool file's preview.
TEST_F(QvprintSpoolerRoad, PrintsTheSpoolFilesStreamAndStopsWhatItStarted) {
  const std::string spool = machine.root() + "/job.prn", preview = machine.root() + "/file.png";
  const std::vector<std::string> said = run({"-o", spool, "--spooler", "--preview", preview});
  const std::string job = printed() + "/job-1";
  EXPECT_NE(std::find(said.begin(), said.end(), "qvprint: command stream in " + job + ".prn"), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "qvprint: printed page in " + job + "-page-1.png"), said.end());
  const Bytes done = readBytes(job + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  EXPECT_TRUE(readBytes(job + ".prn") == streamOf(spool)) << "the printer's stream differs from the job's";
  EXPECT_TRUE(readBytes(job + "-page-1.png") == readBytes(preview)) << "the printed page differs from the preview";
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "the spooler qvprint started still runs";
  EXPECT_FALSE(fs::exists(printerReady())) << "the printer qvprint started still runs";
}

// The default road on a printer that already listens: the preview is the
// printer's own copy drawn, and the printer is left running.
TEST_F(QvprintSpoolerRoad, UsesAPrinterThatRunsAndLeavesItRunning) {
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6"},
                       machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
  // A printer started without --draw gives its verdict but draws no page,
  // and qvprint names none.
  const std::vector<std::string> said = run({});
  const Bytes done = readBytes(printed() + "/job-1.done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  EXPECT_FALSE(fs::exists(printed() + "/job-1-page-1.png"));
  EXPECT_NE(std::find(said.begin(), said.end(), "qvprint: command stream in " + printed() + "/job-1.prn"), said.end());
  for (const std::string& line : said) EXPECT_EQ(line.find("printed page"), std::string::npos) << line;
  EXPECT_TRUE(running(printer.pid())) << "qvprint stopped a printer it did not start";
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

// A spooler that ran before qvprint added its printer opens that printer's
// port when qvprint asks it for the printer's monitor; the page prints and
// the spooler is left running.
TEST_F(QvprintSpoolerRoad, HasASpoolerStartedBeforeThePrinterOpenItsPort) {
  ASSERT_TRUE(sp::addPort(u"USB009"));
  sp::PrinterSpec other;
  other.name = u"Other";
  other.port = u"USB009";
  ASSERT_TRUE(sp::addPrinter(other));
  ChildProcess spooler(QV_QVSPOOLER, {}, machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }, 60s));
  run({});
  const Bytes done = readBytes(printed() + "/job-1.done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  EXPECT_TRUE(running(spooler.pid())) << "qvprint stopped a spooler it did not start";
  ::kill(spooler.pid(), SIGTERM);
  EXPECT_EQ(spooler.wait(30s), 0);
}

TEST_F(QvprintSpoolerRoad, AnInterruptStopsTheHostsItStarted) {
  // On the real clock the monitor's 3.5 s pause after the job's start keeps
  // the job in the queue while both hosts run.
  auto p = std::make_unique<ChildProcess>(QV_QVPRINT, std::vector<std::string>{"--model", "kd", "--quality", "draft", "--paper", "a6", image},
                                          machine.root(), std::vector<std::string>{"QV_DRIVER_DIR=" QV_DRIVER_DIR});
  std::optional<pid_t> spooler, printer;
  ASSERT_TRUE(waitFor(
      [&] {
        spooler = pidIn(*sp::spoolerReadyPath());
        printer = pidIn(printerReady());
        return spooler && printer;
      },
      120s));
  ::kill(p->pid(), SIGTERM);
  p->wait(30s);
  EXPECT_TRUE(waitFor([&] { return !running(*spooler) && !running(*printer); }, 30s))
      << "a host qvprint started outlived it";
}

// On a fresh machine with nobody to answer: the hosts are up before the
// document, so the check asks the printer first; the first-print prompt it
// shows is cancelled and the page prints. The printer is the test's, which
// keeps what it received past the job.
TEST_F(QvprintSpoolerRoad, AsksThePrinterBeforeTheDocumentAndPrintsWithNobodyToAnswer) {
  ChildProcess printer(QV_QVPRINTER,
                       {"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6", "--keep-received"},
                       machine.root(), kDriverDir);
  ASSERT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
  const Said run = runWith("");
  EXPECT_EQ(run.exit, 0) << run.text;
  const Bytes done = readBytes(printed() + "/job-1.done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n") << run.text;
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "the spooler qvprint started still runs";
  EXPECT_TRUE(running(printer.pid())) << "qvprint stopped a printer it did not start";
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
  // Read once the printer has ended: a running one writes its log out only
  // when it falls idle.
  const Bytes got = readBytes(printed() + "/received.bin");
  ASSERT_GE(got.size(), kStatusQuery.size()) << run.text;
  EXPECT_TRUE(std::equal(kStatusQuery.begin(), kStatusQuery.end(), got.begin()))
      << "the printer was not asked before the document";
}

// The check stops the document: qvprint says why in words and fails; the
// hosts it started are stopped, one the test started is left running.
struct Refusal {
  const char* name;
  std::vector<std::string> printerState;  // the test starts the printer with these
  std::string script;
  std::string said;
  bool setupStarted;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    {"SetupChosenAtTheFirstPrintPrompt", {}, "244 press 1\n249 close\n",
     "the cartridge setup was chosen at the first-print prompt and runs instead", true},
    {"ForeignPrinter", {"set 19 0x01020304"}, "", "is not a kd printer (it reports product identifier 0x01020304", false},
    {"CoverOpenAndCancelled", {"cover-open"}, "264 press 2\n", "the printer's cover is open and printing was cancelled",
     false},
    {"SilentPrinterWithNobodyToAnswer", {"silent"}, "",
     "does not answer and printing was cancelled at the \"Communication Not Available\" prompt (with nobody to answer "
     "it",
     false},
    {"SilentPrinterCancelledAtItsPrompt", {"silent"}, "65535 press 2\n",
     "does not answer and printing was cancelled at the \"Communication Not Available\" prompt by the dialog script",
     false},
};

class QvprintRefusedDocument : public QvprintSpoolerRoad, public ::testing::WithParamInterface<Refusal> {};

TEST_P(QvprintRefusedDocument, SaysWhyAndStopsWhatItStarted) {
  const Refusal& c = GetParam();
  std::unique_ptr<ChildProcess> printer;
  if (!c.printerState.empty()) {
    printer = std::make_unique<ChildProcess>(
        QV_QVPRINTER, std::vector<std::string>{"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6"},
        machine.root(), kDriverDir);
    ASSERT_TRUE(waitFor([&] { return fs::exists(printerReady()); }, 60s));
    for (const std::string& command : c.printerState) {
      ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", command}, machine.root());
      EXPECT_EQ(ctl.wait(30s), 0) << command;
    }
  }

  const Said run = runWith(c.script);

  EXPECT_NE(run.exit, 0) << run.text;
  EXPECT_NE(run.text.find("qvprint: the document was not printed: "), std::string::npos) << run.text;
  EXPECT_NE(run.text.find(c.said), std::string::npos) << run.text;
  EXPECT_FALSE(fs::exists(printed() + "/job-1.prn")) << "the refused document reached the printer";
  const auto started = qv::platform::process::started();
  EXPECT_EQ(started.size(), c.setupStarted ? 1u : 0u);
  if (c.setupStarted && !started.empty()) {
    EXPECT_EQ(started[0].commandLine, u"rundll32 qvkdui.dll, OEMStartVendorSetup \"QV kd\"");
    EXPECT_FALSE(running(static_cast<pid_t>(started[0].processId))) << "qvprint ended before the setup it waits for";
  }
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath())) << "the spooler qvprint started still runs";
  if (printer) {
    EXPECT_TRUE(running(printer->pid())) << "qvprint stopped a printer it did not start";
    ::kill(printer->pid(), SIGTERM);
    EXPECT_EQ(printer->wait(30s), 0);
  } else {
    EXPECT_FALSE(fs::exists(printerReady())) << "the printer qvprint started still runs";
  }
  // Read once the printer has ended: a running one writes its log out only
  // when it falls idle.
  const Bytes got = readBytes(printed() + "/received.bin");
  EXPECT_TRUE(got.size() >= kStatusQuery.size() && std::equal(kStatusQuery.begin(), kStatusQuery.end(), got.begin()))
      << "the check did not ask the printer";
}

INSTANTIATE_TEST_SUITE_P(Cases, QvprintRefusedDocument, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
