// The first-print setup as processes: the prompt's "Yes" in this process,
// then the rundll32 stand-in started as the rendering plug-in starts it,
// which runs the vendor setup of the model's UI library in a process of its
// own: the identification wizard without owner, answered by the script file
// the child inherits, its choices landing in the machine's store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "support/ui_library.h"

namespace {

namespace dlg = qv::platform::dialogs;
namespace drv = qv::drv;
using dlg::Action;
using dlg::DialogScript;
using qv::ui::testing::UiLibrary;

constexpr char16_t kPrinter[] = u"QV Printer";
// Real time a child may take; waits run on the sped-up clock.
constexpr double kChildDeadlineSeconds = 60;

using qv::ui::testing::failOnFault;

// One line of dialogs.log: pid, sequence, dialog id, caption, result, picture.
struct LoggedDialog {
  long pid = 0;
  unsigned dialogId = 0;
  std::string caption;
  long result = 0;
};

std::vector<LoggedDialog> loggedDialogs(const std::string& folder) {
  std::vector<LoggedDialog> out;
  std::ifstream in(folder + "/dialogs.log");
  for (std::string line; std::getline(in, line);) {
    std::stringstream fields(line);
    std::string pid, sequence, id, caption, result;
    std::getline(fields, pid, '\t');
    std::getline(fields, sequence, '\t');
    std::getline(fields, id, '\t');
    std::getline(fields, caption, '\t');
    std::getline(fields, result, '\t');
    out.push_back({std::atol(pid.c_str()), static_cast<unsigned>(std::atoi(id.c_str())), caption,
                   std::atol(result.c_str())});
  }
  return out;
}

// The child's dialog script for the time of the start only: this process
// answers its own dialogs from its DialogScript.
class ChildScript {
 public:
  ChildScript(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::setenv("QV_DIALOG_SCRIPT", path.c_str(), 1);
  }
  ~ChildScript() { ::unsetenv("QV_DIALOG_SCRIPT"); }
  ChildScript(const ChildScript&) = delete;
  ChildScript& operator=(const ChildScript&) = delete;
};

TEST(VendorSetupProcess, YesLeadsToTheIdentificationWizardInItsOwnProcess) {
  struct Case {
    std::string prefix;
    DWORD waitMs;  // clock time the vendor setup waits first
  };
  const Case cases[] = {{"qvkd", 0}, {"qvkf", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    qv::platform::ScopedMachine machine;
    ASSERT_TRUE(qv::platform::clock::setSpeed(1000));
    ASSERT_TRUE(qv::platform::spooler::addPort(u"USB001"));
    qv::platform::spooler::PrinterSpec spec;
    spec.name = kPrinter;
    spec.port = u"USB001";
    spec.driver = u"QV Inkjet";
    ASSERT_TRUE(qv::platform::spooler::addPrinter(spec));
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, 0, 0));

    UiLibrary lib(c.prefix);
    auto preInstall = lib.proc<INT (*)(LPCWSTR)>("PreInstall");
    ASSERT_NE(preInstall, nullptr);
    {
      DialogScript script(failOnFault());
      script.on(244, {Action::press(IDOK)});
      ASSERT_EQ(preInstall(kPrinter), IDOK);
    }

    ChildScript childScript(machine.root() + "/child-script.txt",
                            "249 select 1043 0\n249 select 1049 0\n249 press 1\n246 press 2\n");
    std::string ascii = "rundll32 " + c.prefix + "ui.dll, OEMStartVendorSetup \"QV Printer\"";
    std::u16string line(ascii.begin(), ascii.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const DWORD start = GetTickCount();
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                               &startup, &info));
    const auto deadline = static_cast<DWORD>(kChildDeadlineSeconds * 1000 * qv::platform::clock::speed());
    ASSERT_EQ(WaitForSingleObject(info.hProcess, deadline), WAIT_OBJECT_0);
    DWORD exitCode = 0xDEAD;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_GE(GetTickCount() - start, c.waitMs);

    const auto logged = loggedDialogs(machine.root() + "/dialogs");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].dialogId, 244u);
    EXPECT_EQ(logged[1].dialogId, 249u);
    EXPECT_EQ(logged[2].dialogId, 246u) << "the wizard leads to the alignment start";
    EXPECT_EQ(logged[2].pid, logged[1].pid);
    EXPECT_NE(logged[1].pid, logged[0].pid) << "the wizard runs in the child";
    EXPECT_EQ(logged[1].caption, "QV Printer");
    EXPECT_EQ(logged[1].result, IDOK);
    DWORD left = 0, right = 0, alignNeed = 0;
    ASSERT_TRUE(drv::ReadCartridgeTypes(kPrinter, nullptr, &left, &right));
    ASSERT_TRUE(drv::ReadAlignNeed(kPrinter, nullptr, &alignNeed));
    EXPECT_EQ(left, drv::kCartColour);
    EXPECT_EQ(right, drv::kCartBlack);
    EXPECT_EQ(alignNeed, 0u) << "the alignment start's Cancel ends the pending alignment";
    qv::platform::clock::setSpeed(1);
  }
}

}  // namespace
