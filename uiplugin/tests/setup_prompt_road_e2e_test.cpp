// The first print on a new bidirectional kd printer, through the real
// processes: qvprint renders the document, its pre-print check asks
// qvprinter through qvspooler's kd monitor, the setup prompt is answered by
// the dialog script, the document gives way to the vendor setup in a
// rundll32 process of its own, and the alignment start's Cancel there lets
// the jobs the check paused go on. Every process is stopped by its id.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "models/model.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "support/monitor_hosts.h"
#include "support/render_machine.h"
#include "support/spool_job.h"
#include "support/ui_library.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"

namespace qv::ui::setup_prompt_road_e2e_test {
namespace {

namespace sp = qv::platform::spooler;
namespace dlg = qv::platform::dialogs;
namespace fs = std::filesystem;
using qv::lmon::testing::ChildProcess;
using qv::lmon::testing::EndedDialog;
using qv::lmon::testing::MonitorHosts;
using namespace std::chrono_literals;

// qvprint prints on "QV kd" of driver "QV kd Series"; it shares the port of
// the hosts' own printer.
constexpr char16_t kKd[] = u"QV kd";
constexpr char16_t kKdDriver[] = u"QV kd Series";
constexpr WORD kSetupPrompt = 244;
constexpr WORD kIdentifyWizard = 249;
constexpr WORD kAlignmentStart = 246;
constexpr WORD kCoverOpen = 264;
constexpr INT kContinue = IDOK;
constexpr INT kLeftList = 1043;
constexpr INT kRightList = 1049;
constexpr DWORD kSetupFlags = 0x28;  // normal priority, detached
constexpr WORD kShowNoActivate = 8;
constexpr unsigned kClockSpeed = 100;

DWORD storeValue(const char16_t* name) {
  DWORD v = 0xDEAD;
  drv::ReadPrinterValue(kKd, nullptr, name, &v);
  return v;
}

DWORD jobStatus(DWORD id) {
  const auto job = drv::GetJobInfo2(kKd, nullptr, id);
  return job ? job->Status : 0xDEAD;
}

// The process that showed a dialog: the host names its picture by it.
long pidOf(const EndedDialog& d) { return std::atol(fs::path(d.png).filename().c_str()); }

// A process started by one this process started: reaped here once its
// parent has gone (this process is their subreaper), else by that parent.
bool ended(pid_t pid) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return true;
  return r < 0 && errno == ECHILD && ::kill(pid, 0) != 0 && errno == ESRCH;
}

const dlg::ShownDialog* find(const std::vector<dlg::ShownDialog>& shown, WORD id) {
  for (const dlg::ShownDialog& d : shown)
    if (d.dialogId == id) return &d;
  return nullptr;
}

class SetupPromptRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every exchange through the monitor ends with its seconds of watching
    // for the job's end: the clocks of every process here run fast.
    hosts_.setClockSpeed(kClockSpeed);
    ASSERT_TRUE(qv::platform::clock::setSpeed(kClockSpeed));
    ASSERT_TRUE(sp::addDriver({kKdDriver, u"qvkdui.dll", u"qvkdlmon.dll"})) << GetLastError();
    sp::PrinterSpec p;
    p.name = kKd;
    p.port = qv::lmon::testing::kPort;
    p.driver = kKdDriver;
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(sp::addPrinter(p)) << GetLastError();
    // Installed, never printed on: no cartridges named yet, the alignment due.
    ASSERT_TRUE(drv::WriteCartridgeTypes(kKd, nullptr, 0, 0));
    ASSERT_TRUE(drv::WriteAlignNeed(kKd, nullptr, 1));
    // Documents other programs are still writing, and one the user paused.
    for (const char16_t* document : {u"letter", u"invoice", u"held by the user"}) {
      sp::JobSpec j;
      j.document = document;
      j.status = JOB_STATUS_SPOOLING;
      const std::optional<DWORD> id = sp::addJob(kKd, j);
      ASSERT_TRUE(id);
      others_.push_back(*id);
    }
    ASSERT_TRUE(sp::setJobStatus(others_[2], JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED));
    printer_ = hosts_.startPrinter();
    // It took the host's values when it was set up: the check only asks.
    EXPECT_EQ(hosts_.control("set 20 0"), "ok");
    // No dialog is expected of the spooler: the script is empty.
    spooler_ = hosts_.startSpooler("");
    ASSERT_TRUE(hosts_.waitSpoolerReady()) << "qvspooler never became ready";
  }

  void TearDown() override {
    for (ChildProcess* p : {spooler_.get(), printer_.get()}) {
      if (p) {
        EXPECT_EQ(MonitorHosts::terminate(*p), 0);
      }
    }
    qv::platform::clock::setSpeed(1);
  }

  // The jobs the check pauses run on again; the user's stays paused.
  void expectOthersRunOn() {
    EXPECT_EQ(jobStatus(others_[0]), JOB_STATUS_SPOOLING);
    EXPECT_EQ(jobStatus(others_[1]), JOB_STATUS_SPOOLING);
    EXPECT_EQ(jobStatus(others_[2]), JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED);
  }

  MonitorHosts hosts_{"kd"};
  std::unique_ptr<ChildProcess> printer_, spooler_;
  std::vector<DWORD> others_;
};

TEST_F(SetupPromptRoad, YesLeadsFromQvprintThroughRundll32ToTheAlignmentStart) {
  // The setup outlives qvprint, which starts it unwaited: it comes to this
  // process to be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // One script for qvprint and, inherited, for the setup it starts: the
  // prompt's "Yes" kept, colour left and black right, then Cancel.
  const std::string script = hosts_.root() + "/first-print.script";
  std::ofstream(script) << kSetupPrompt << " press " << kContinue << "\n"
                        << kIdentifyWizard << " select " << kLeftList << " 0\n"
                        << kIdentifyWizard << " select " << kRightList << " 0\n"
                        << kIdentifyWizard << " press " << kContinue << "\n"
                        << kAlignmentStart << " press " << IDCANCEL << "\n";
  const std::string image = qv::spooler::testing::writeRampImage(hosts_.root());
  ChildProcess qvprint(QV_QVPRINT, {"--model", "kd", "--quality", "draft", "--paper", "a6", image}, hosts_.root(),
                       {hosts_.clockEnvironment(), "QV_DIALOG_SCRIPT=" + script});
  while (qvprint.readLine(120s)) {
  }
  EXPECT_NE(qvprint.wait(120s), 0) << "the document gave way to the setup";

  const auto started = qv::platform::process::started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].commandLine, u"rundll32 qvkdui.dll, OEMStartVendorSetup \"QV kd\"");
  EXPECT_EQ(started[0].creationFlags, kSetupFlags);
  EXPECT_EQ(started[0].showCommand, kShowNoActivate);
  const auto setup = static_cast<pid_t>(started[0].processId);
  const bool done = qv::lmon::testing::eventually([&] { return ended(setup); }, 120s);
  if (!done) ::kill(setup, SIGKILL);
  ASSERT_TRUE(done) << "the setup process did not end";

  const std::vector<EndedDialog> dialogs = hosts_.endedDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].id, kSetupPrompt);
  EXPECT_EQ(dialogs[0].result, IDOK);
  EXPECT_EQ(pidOf(dialogs[0]), qvprint.pid()) << "the prompt is qvprint's";
  EXPECT_EQ(dialogs[1].id, kIdentifyWizard);
  EXPECT_EQ(dialogs[1].result, IDOK);
  EXPECT_EQ(dialogs[2].id, kAlignmentStart);
  EXPECT_EQ(dialogs[2].result, IDCANCEL);
  for (const EndedDialog& d : dialogs) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(d.caption, "QV kd");
    if (d.id != kSetupPrompt) {
      EXPECT_EQ(pidOf(d), setup) << "the wizard runs in the setup process";
    }
  }

  // The document is gone; the wizard's choice is stored and the pending
  // alignment given up.
  expectOthersRunOn();
  EXPECT_FALSE(drv::GetJobInfo2(kKd, nullptr, others_.back() + 1)) << "the document stayed queued";
  DWORD left = 0, right = 0, need = 0xDEAD;
  ASSERT_TRUE(drv::ReadCartridgeTypes(kKd, nullptr, &left, &right));
  EXPECT_EQ(left, drv::kCartColour);
  EXPECT_EQ(right, drv::kCartBlack);
  ASSERT_TRUE(drv::ReadAlignNeed(kKd, nullptr, &need));
  EXPECT_EQ(need, 0u);
  EXPECT_NE(storeValue(u"PrinterState"), 1u);
}

// The printer's cover opened while the prompt was up: its check asks to
// close it, and the user's Cancel there starts no setup.
TEST_F(SetupPromptRoad, CancelAtTheCoverOfThePromptsCheckStartsNoSetup) {
  std::string error;
  ASSERT_TRUE(unidrv::ensureModelPrinter(*findModel("kd"), kKd, QV_DRIVER_DIR, &error)) << error;
  std::unique_ptr<unidrv::RenderHost> host = unidrv::RenderHost::load(u"qvkdrend.dll", &error);
  ASSERT_NE(host, nullptr) << error;
  auto openCover = dlg::Action::inspect([&](const dlg::DialogView&) { hosts_.control("cover-open"); });
  dlg::DialogScript dialogs([](const std::string& why) { ADD_FAILURE() << why; });
  dialogs.on(kSetupPrompt, {openCover, dlg::Action::press(kContinue)}).on(kCoverOpen, {dlg::Action::press(IDCANCEL)});
  ASSERT_TRUE(host->enable(render::testing::letterDevice(kKd, {24, 8}), &error)) << error;
  EXPECT_FALSE(host->startDoc(u"first print", &error)) << "the document is refused";

  const auto shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 2u);
  const dlg::ShownDialog* prompt = find(shown, kSetupPrompt);
  const dlg::ShownDialog* cover = find(shown, kCoverOpen);
  ASSERT_TRUE(prompt && cover);
  EXPECT_EQ(prompt->result, IDOK);
  EXPECT_EQ(cover->result, IDCANCEL);
  EXPECT_EQ(cover->last.owner, prompt->last.window) << "the prompt owns the cover dialog";
  EXPECT_TRUE(qv::platform::process::started().empty());
  expectOthersRunOn();
  EXPECT_EQ(storeValue(u"PrinterState"), 0u) << "the document's start took the flag";
  DWORD need = 0;
  ASSERT_TRUE(drv::ReadAlignNeed(kKd, nullptr, &need));
  EXPECT_EQ(need, 1u) << "the setup is still due";
  host->disable();

  // The prompt alone: "Yes" stands, and the failed check is left for the
  // document's start to find.
  testing::UiLibrary ui("qvkd");
  auto preInstall = ui.proc<INT (*)(LPCWSTR)>("PreInstall");
  ASSERT_NE(preInstall, nullptr);
  dialogs.on(kSetupPrompt, {dlg::Action::press(kContinue)}).on(kCoverOpen, {dlg::Action::press(IDCANCEL)});
  EXPECT_EQ(preInstall(kKd), IDOK);
  EXPECT_EQ(storeValue(u"PrinterState"), 1u);
}

}  // namespace
}  // namespace qv::ui::setup_prompt_road_e2e_test
