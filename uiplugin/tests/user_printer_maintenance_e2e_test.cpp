// Cleaning and alignment on a printer a user made with qvadmin: adding the
// model's driver brings its maintenance command files into the driver files
// directory, so the cartridge page's Clean and Align send them through
// qvspooler and the model's monitor into qvprinter. Every host runs in the
// test's private machine and is stopped by its id.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/printer_store.h"
#include "models/driver_files.h"
#include "models/ui_profile.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "support/child_process.h"
#include "support/print_queue.h"
#include "support/spool_job.h"
#include "support/ui_library.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/status_dlg_info.h"

namespace qv::ui::user_printer_maintenance_e2e_test {
namespace {

namespace sp = qv::platform::spooler;
namespace dlg = qv::platform::dialogs;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr char kDriverFiles[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
// The start packets and the end packet around a RAW maintenance job.
using qv::ui::testing::kHead;
using qv::ui::testing::kTail;

Bytes readFile(const std::string& path) { return qv::spooler::testing::readBytes(path); }
bool waitFor(const std::function<bool()>& done) { return qv::spooler::testing::waitFor(done, 60s); }

class UserPrinterMaintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::useBuiltDrivers();
    // As a user sets the printer up: port, the model's driver and monitor, the printer.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add-port", "USB001"},
          {"add-driver", "QV kd driver", "--ui", "qvkdui.dll", "--monitor", "qvkdlmon.dll"},
          {"add-printer", "QV kd", "--port", "USB001", "--driver", "QV kd driver"}}) {
      ChildProcess admin(QV_QVADMIN, args, machine_.root(), {"QV_DRIVER_DIR=" QV_DRIVER_DIR});
      ASSERT_EQ(admin.wait(60s), 0) << args[0];
    }
    library_.emplace("qvkd");
    ui_.emplace(model(ModelId::kd), uiRules(ModelId::kd));
    ui_->handle = library_->module();
    printer_ = std::make_unique<ChildProcess>(
        QV_QVPRINTER, std::vector<std::string>{"--model", "kd", "--port", "USB001", "--keep-received"}, machine_.root());
    ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }))
        << "qvprinter never became ready";
    spooler_ = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, machine_.root());
    ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); })) << "qvspooler never became ready";
    received_ = *sp::printedFolder(u"USB001") + "/received.bin";
  }
  void TearDown() override {
    for (ChildProcess* p : {spooler_.get(), printer_.get()}) {
      if (!p) continue;
      ::kill(p->pid(), SIGTERM);
      EXPECT_EQ(p->wait(30s), 0);
    }
  }
  // The job of the installed file reached the printer whole, once.
  bool delivered(const std::string& file) {
    const Bytes job = testing::cat({kHead, readFile(std::string(QV_DRIVER_DIR) + "/" + file), kTail});
    return waitFor([&] { return testing::occurrences(readFile(received_), job) == 1; });
  }

  qv::platform::ScopedMachine machine_;
  std::optional<testing::UiLibrary> library_;
  std::optional<UiModule> ui_;
  std::unique_ptr<ChildProcess> printer_, spooler_;
  std::string received_;
};

TEST_F(UserPrinterMaintenance, TheDriverBroughtItsFilesAndCleaningAndAlignmentSendThem) {
  for (const std::string& file : driverDataFiles(model(ModelId::kd))) {
    const Bytes built = readFile(std::string(QV_DRIVER_DIR) + "/" + file);
    if (built.empty()) continue;  // a colour region without data of its own
    EXPECT_TRUE(readFile(machine_.hostPath(kDriverFiles + file)) == built) << file << " is not installed";
  }

  // Clean with a black and a colour cartridge: no error box, the four-ink file printed.
  ASSERT_TRUE(qv::drv::WriteCartridgeTypes(u"QV kd", nullptr, 3, 1));
  {
    dlg::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    CleanNozzles(*ui_, nullptr, u"QV kd");
  }
  EXPECT_TRUE(delivered("qvkdcln4.out"));

  // Align: the start dialog's OK prints the alignment page; the values are cancelled.
  {
    dlg::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.on(ui_->profile.rules().resources.alignStartDialog, {dlg::Action::press(IDOK)});
    script.on(ui_->profile.rules().resources.manualAlignDialog, {dlg::Action::press(IDCANCEL)});
    using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
    const auto dispatch = library_->proc<Dispatcher>("WispPopupDialog");
    ASSERT_NE(dispatch, nullptr);
    std::u16string name(u"QV kd");
    dispatch(1, name.data(), nullptr);
    EXPECT_EQ(script.remaining(), 0u);
  }
  EXPECT_TRUE(delivered("qvkdalg4.out"));
}

}  // namespace
}  // namespace qv::ui::user_printer_maintenance_e2e_test
