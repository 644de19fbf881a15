// The status dialogs a job raises in the real hosts: qvspooler runs the
// model's own monitor (and through it the UI library's dialogs, answered by
// the dialog host's script) over the port into qvprinter, which runs out of
// paper, jams, fails, opens its cover or is not there at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/printer_store.h"
#include "platform/window.h"
#include "support/monitor_hosts.h"

namespace qv::lmon::testing {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kFaultAt = 20000;  // bytes of the job the printer takes first
// Every job is kd's stream on a kd printer: the monitor passes any stream,
// and family B's own streams are not printed yet.
constexpr char kJobModel[] = "kd";
// A wait the monitor ends, not the script (the dialog host's clock runs fast).
constexpr char kUntilClosed[] = "wait 3600000";

enum class Outcome {
  printed,    // the job arrives whole, once
  cancelled,  // the printer drops the job, the queue lets it go, the next job prints whole
  refused,    // the job never starts and waits in the queue
};

struct Ended {
  unsigned id;
  long result;
};

struct DialogCase {
  const char* name;
  const char* model;
  bool withPrinter;
  std::vector<std::string> printerArgs;
  std::string script;
  std::vector<std::string> spoolerArgs;
  unsigned raised;           // the dialog the fault shows (0: none)
  const char* held;          // printer status word while the job waits ("" when it does not)
  const char* release;       // printer command that ends the fault ("" for none)
  std::vector<Ended> ended;  // the dialog host's log, in order
  Outcome outcome;
  int starts = 0;            // port monitor starts a refused job makes
  // The printer drops the job at the fault and reports the fault again once
  // the cut job's end has reached it; whether that end comes before the
  // fault is mended depends on how much of the job passed before the
  // monitor stopped writing, so the monitor may raise the dialog a second
  // time (closing the first). Each showing ends alike.
  bool mayShowTwice = false;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> plan(const char* command) { return {"--at", std::to_string(kFaultAt), command}; }

std::string script(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

const DialogCase kCases[] = {
    {"PaperOutLoadPaper", "kd", true, plan("paper-out"), script({std::string("255 ") + kUntilClosed}), {}, 255,
     "paper-out", "load-paper", {{255, IDOK}}, Outcome::printed},
    {"PaperOutFamilyB", "rh", true, plan("paper-out"), script({std::string("161 ") + kUntilClosed}), {}, 161,
     "paper-out", "load-paper", {{161, IDOK}}, Outcome::printed},
    {"Jam", "kd", true, plan("jam"), script({std::string("253 ") + kUntilClosed, std::string("253 ") + kUntilClosed}),
     {}, 253, "", "clear", {{253, IDOK}}, Outcome::cancelled, 0, true},
    {"Failure", "kd", true, plan("failure"),
     script({std::string("266 ") + kUntilClosed, std::string("266 ") + kUntilClosed}), {}, 266, "", "clear",
     {{266, IDOK}}, Outcome::cancelled, 0, true},
    {"FailureFamilyB", "rj", true, plan("failure"), "", {}, 0, "", "clear", {}, Outcome::cancelled},
    {"PrinterSideCancel", "kd", true, plan("cancel"), "", {}, 0, "", "", {}, Outcome::cancelled},
    {"CoverOpen", "kd", true, plan("cover-open"), "", {}, 0, "cover-open", "cover-close", {}, Outcome::printed},
    {"PrinterBackOnRetry", "kd", true, {}, script({"268 press 1"}), {"--fail-starts", "1"}, 0, "", "",
     {{268, IDOK}}, Outcome::printed},
    {"PrinterGoneCancelled", "kd", false, {}, script({"268 press 1", "268 press 2"}), {}, 0, "", "",
     {{268, IDOK}, {268, IDCANCEL}}, Outcome::refused, 3},
    {"PrinterGoneFamilyB", "rh", false, {}, "", {}, 0, "", "", {}, Outcome::refused, 4},
};

class MonitorDialogs : public ::testing::TestWithParam<DialogCase> {};

TEST_P(MonitorDialogs, FaultRaisesItsDialogAndTheJobEndsAsItShould) {
  const DialogCase& c = GetParam();
  MonitorHosts hosts(c.model, kJobModel);
  const Bytes& stream = hosts.stream();
  ASSERT_GT(stream.size(), 2 * kFaultAt);
  hosts.queueJob();
  // The next job must print whole. Without a dialog to hold it, it is
  // queued only once the fault is mended: queued before, it could reach the
  // printer while the fault still stands, as fast as the machine is.
  const bool nextAfterMend = c.outcome == Outcome::cancelled && !c.raised && *c.release;
  if (c.outcome == Outcome::cancelled && !nextAfterMend) hosts.queueJob();

  std::unique_ptr<ChildProcess> printer;
  if (c.withPrinter) printer = hosts.startPrinter(c.printerArgs);
  std::vector<std::string> spoolerArgs = c.spoolerArgs;
  if (c.outcome == Outcome::refused) spoolerArgs.push_back("--once");
  auto spooler = hosts.startSpooler(c.script, spoolerArgs);

  if (c.raised) {
    ASSERT_TRUE(eventually([&] { return hosts.showing(c.raised); })) << "dialog " << c.raised << " never showed";
  }
  if (*c.held) {
    const std::string held = "ok bytes " + std::to_string(kFaultAt) + " printing " + c.held;
    ASSERT_TRUE(eventually([&] { return hosts.control("status").rfind(held, 0) == 0; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(hosts.control("status").rfind(held, 0), 0u) << "no byte passes while the job waits";
  }
  if (*c.release) {
    if (c.outcome == Outcome::cancelled && !c.raised) {
      // No dialog says when the printer has dropped the job: its record does.
      ASSERT_TRUE(eventually([&] { return hosts.finished(1); }));
    }
    EXPECT_EQ(hosts.control(c.release), "ok");
    if (nextAfterMend) hosts.queueJob();
  }

  switch (c.outcome) {
    case Outcome::printed:
      ASSERT_TRUE(eventually([&] { return hosts.finished(1); })) << "the job never finished";
      EXPECT_EQ(hosts.verdict(1), "complete 1 pages\n");
      EXPECT_TRUE(hosts.printedJob(1) == stream) << "the job's bytes arrived otherwise than once, in order";
      EXPECT_TRUE(eventually([&] { return hosts.jobsQueued() == 0; }));
      break;
    case Outcome::cancelled:
      ASSERT_TRUE(eventually([&] { return hosts.finished(2); })) << "the next job never finished";
      EXPECT_EQ(hosts.verdict(1), "cancelled\n");
      EXPECT_EQ(hosts.verdict(2), "complete 1 pages\n");
      EXPECT_TRUE(hosts.printedJob(2) == stream) << "the next job arrived otherwise";
      EXPECT_TRUE(eventually([&] { return hosts.jobsQueued() == 0; }));
      break;
    case Outcome::refused: {
      EXPECT_EQ(spooler->wait(120s), 0);
      EXPECT_EQ(hosts.jobsQueued(), 1u);
      const std::vector<std::string> calls = hosts.portCalls();
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDocPort USB001 0 0 0 2"), c.starts);
      DWORD canceled = 0;
      const bool recorded = qv::drv::ReadPrinterValue(kPrinter, nullptr, u"CommNotAvailCanceled", &canceled);
      EXPECT_EQ(recorded && canceled == 1, !c.ended.empty()) << "a cancelled communication dialog is recorded";
      break;
    }
  }
  if (c.outcome != Outcome::refused) {
    EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  }

  const std::vector<EndedDialog> ended = hosts.endedDialogs();
  if (c.mayShowTwice) {
    ASSERT_TRUE(ended.size() == 1 || ended.size() == 2) << ended.size() << " dialogs ended";
  } else {
    ASSERT_EQ(ended.size(), c.ended.size());
  }
  for (size_t i = 0; i < ended.size(); ++i) {
    SCOPED_TRACE(i);
    const Ended& want = c.ended[c.mayShowTwice ? 0 : i];
    EXPECT_EQ(ended[i].id, want.id);
    EXPECT_EQ(ended[i].result, want.result);
    EXPECT_EQ(ended[i].caption, "QV printer");
    EXPECT_FALSE(readBytes(ended[i].png).empty()) << "the dialog's picture";
  }
  if (printer) {
    EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, MonitorDialogs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel in the paper-out dialog: the cancel dialog, then the job deleted;
// the printer, still out of paper, takes nothing, so the cancel dialog
// comes back and the job's end waits on it. Stopping the spooler then
// closes the port with the dialog open: ClosePort returns, the monitor
// closes the dialog, and no port call follows ClosePort.
TEST(MonitorDialogsClose, PaperOutCancelledThenThePortClosesWithTheDialogOpen) {
  MonitorHosts hosts("kd");
  hosts.queueJob();
  auto printer = hosts.startPrinter(plan("paper-out"));
  auto spooler = hosts.startSpooler(script({"255 press 2", "252 press 2", std::string("252 ") + kUntilClosed}));
  ASSERT_TRUE(eventually([&] {
    const auto ended = hosts.endedDialogs();
    return ended.size() == 2 && hosts.showing(252);
  })) << "the cancel dialog never came back";

  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  const std::vector<std::string> calls = hosts.portCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "ClosePort USB001 0 0 1 0");
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("ClosePort", 0) == 0; }), 1);

  const std::vector<EndedDialog> ended = hosts.endedDialogs();
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended[0].id, 255u);
  EXPECT_EQ(ended[0].result, IDCANCEL);
  EXPECT_EQ(ended[1].id, 252u);
  EXPECT_EQ(ended[1].result, IDCANCEL);
  EXPECT_EQ(ended[2].id, 252u);
  EXPECT_EQ(ended[2].result, IDOK) << "closed by the monitor as the port closed";
  EXPECT_EQ(hosts.jobsQueued(), 0u) << "the cancelled job is gone";
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

}  // namespace
}  // namespace qv::lmon::testing
