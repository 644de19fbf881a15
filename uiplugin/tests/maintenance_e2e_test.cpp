// Maintenance jobs through the real hosts: the UI plug-in writes RAW jobs
// into the queue, qvspooler sends them through the model's language monitor
// to qvprinter. Dialogs and boxes are answered by scripts; every host runs in
// the test's private machine and is stopped by its id.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"
#include "support/child_process.h"
#include "support/print_queue.h"
#include "support/spool_job.h"
#include "support/ui_library.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/status_dlg_info.h"

namespace qv::ui::maintenance_e2e_test {
namespace {

namespace sp = qv::platform::spooler;
namespace dlg = qv::platform::dialogs;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr char16_t kPrinter[] = u"QV kf";
constexpr char16_t kPort[] = u"USB001";

using qv::ui::testing::kHead;
using qv::ui::testing::kTail;
// The model's own command files as the build makes them: the printer reads
// each as one whole document (it keeps one it cannot read in the queue).
const Bytes kCleaning = qv::spooler::testing::readBytes(QV_COMMAND_FILES "/qvkfcln4.out");
const Bytes kCalibration = qv::spooler::testing::readBytes(QV_COMMAND_FILES "/qvkfmcal.out");

using testing::cat;
using testing::occurrences;

Bytes readFile(const std::string& path) { return qv::spooler::testing::readBytes(path); }

bool waitFor(const std::function<bool()>& done) { return qv::spooler::testing::waitFor(done, 60s); }

size_t queuedJobs() {
  HANDLE h = nullptr;
  std::u16string name(kPrinter);
  if (!OpenPrinterW(name.data(), &h, nullptr)) return 0;
  DWORD needed = 0, returned = 0;
  EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(JOB_INFO_2W)));
  EnumJobsW(h, 0, 100, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &returned);
  ClosePrinter(h);
  return returned;
}

constexpr double kClockSpeed = 20;

class MaintenanceE2e : public ::testing::Test {
 protected:
  void start(DWORD attributes) {
    // The hosts' polls and the calibration's waits run on the machine's clock.
    ASSERT_TRUE(qv::platform::clock::setSpeed(kClockSpeed));
    testing::useBuiltDrivers();
    ASSERT_TRUE(sp::addPort(kPort));
    ASSERT_TRUE(sp::addDriver({u"QV kf driver", u"qvkfui.dll", u"qvkflmon.dll"})) << GetLastError();
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = kPort;
    p.driver = u"QV kf driver";
    p.attributes = attributes;
    ASSERT_TRUE(sp::addPrinter(p)) << GetLastError();
    library_.emplace("qvkf");
    ui_.emplace(model(ModelId::kf), uiRules(ModelId::kf));
    ui_->handle = library_->module();
    install(kCleanCmykFile, kCleaning);
    install(kCalibrationFile, kCalibration);

    printer_ = std::make_unique<ChildProcess>(QV_QVPRINTER, std::vector<std::string>{"--model", "kf", "--port", "USB001", "--keep-received"},
                                              machine_.root());
    const std::string ready = *sp::printerReadyPath(kPort);
    ASSERT_TRUE(waitFor([&] { return fs::exists(ready); })) << "qvprinter never became ready";
    spooler_ = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, machine_.root());
    const std::string spooling = *sp::spoolerReadyPath();
    ASSERT_TRUE(waitFor([&] { return fs::exists(spooling); })) << "qvspooler never became ready";
    received_ = *sp::printedFolder(kPort) + "/received.bin";
  }
  void TearDown() override {
    for (ChildProcess* p : {spooler_.get(), printer_.get()}) {
      if (!p) continue;
      ::kill(p->pid(), SIGTERM);
      EXPECT_EQ(p->wait(30s), 0);
    }
    qv::platform::clock::setSpeed(1);
  }
  // Where setup puts the driver's files.
  void install(std::u16string_view file, const Bytes& contents) {
    std::array<WCHAR, kCommandPathChars> path{};
    ASSERT_TRUE(commandFilePath(*ui_, file, path.data()));
    machine_.writeFile(qv::platform::utf16ToUtf8(path.data()).value_or(""), contents);
  }
  // The job's bytes reached the printer, and the queue is empty again.
  bool delivered(const Bytes& job) {
    return waitFor([&] { return occurrences(readFile(received_), job) > 0 && queuedJobs() == 0; });
  }

  qv::platform::ScopedMachine machine_;
  std::optional<testing::UiLibrary> library_;
  std::optional<UiModule> ui_;
  std::unique_ptr<ChildProcess> printer_, spooler_;
  std::string received_;
};

using qv::ui::testing::failOnFault;

// What a message box showed: caption and text.
auto boxSeen(std::u16string* caption, std::u16string* text, std::function<void()> also = {}) {
  return dlg::Action::inspect([=](const dlg::DialogView& v) {
    *caption = v.caption;
    for (const auto& c : v.controls)
      if (c.className == u"Static" && !c.text.empty()) *text = c.text;
    if (also) also();
  });
}

TEST_F(MaintenanceE2e, CleaningRetriedAfterAZeroByteWriteSendsOneWholeJob) {
  start(PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_TRUE(qv::drv::WriteCartridgeTypes(kPrinter, nullptr, 3, 1));  // CMYK
  ASSERT_TRUE(sp::injectSpoolerFault(kPrinter, sp::SpoolerFault::zeroByteWrite, 1));
  std::u16string caption, text;
  size_t queuedAtTheBox = 99;
  dlg::DialogScript script(failOnFault());
  script.on(dlg::kMessageBoxId,
            {boxSeen(&caption, &text, [&] { queuedAtTheBox = queuedJobs(); }), dlg::Action::press(IDRETRY)});
  CleanNozzles(*ui_, nullptr, kPrinter);
  EXPECT_EQ(caption, u"Error cleaning print nozzles");
  EXPECT_EQ(text, u"Error cleaning print nozzles");
  EXPECT_EQ(queuedAtTheBox, 0u);  // the half job was aborted, not printed
  const Bytes job = cat({kHead, kCleaning, kTail});
  ASSERT_TRUE(delivered(job));
  EXPECT_EQ(occurrences(readFile(received_), job), 1u);
  EXPECT_EQ(occurrences(readFile(received_), kHead), 1u);
}

TEST_F(MaintenanceE2e, CalibrationGoesThroughTheSpoolerAndSaysWhenItLeftTheQueue) {
  start(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  std::u16string caption, text;
  size_t queuedAtTheBox = 99;
  dlg::DialogScript script(failOnFault());
  script.on(ui_->profile.rules().resources.calibrateDialog, {dlg::Action::press(IDOK)});
  script.on(dlg::kMessageBoxId,
            {boxSeen(&caption, &text, [&] { queuedAtTheBox = queuedJobs(); }), dlg::Action::press(IDOK)});
  // As outside tools open it: the dispatcher's type 5 with the printer's name.
  using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
  const auto wispPopupDialog = library_->proc<Dispatcher>("WispPopupDialog");
  ASSERT_NE(wispPopupDialog, nullptr);
  std::u16string printer(kPrinter);
  EXPECT_EQ(wispPopupDialog(5, printer.data(), nullptr), IDOK);
  EXPECT_EQ(caption, u"Calibrate Paper Type Sensor");
  EXPECT_EQ(text,
            u"Calibration of the Paper Type Sensor is complete.  Paper can now be loaded back into the printer.");
  EXPECT_EQ(queuedAtTheBox, 0u);
  EXPECT_EQ(occurrences(readFile(received_), cat({kHead, kCalibration, kTail})), 1u);
  EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace
}  // namespace qv::ui::maintenance_e2e_test
