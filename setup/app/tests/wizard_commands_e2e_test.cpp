// The engine's program, page, device, diagnosis, test page and remote
// install commands run through the wizard frame's ExecuteCommand on the
// medium in D:, with a dialog of a test template standing in for the frame
// (and another for the backdrop), recording the messages they get.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/wizard_windows.h"
#include "platform/files.h"
#include "platform/cursor.h"
#include "platform/machine/dialog_host.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/dialogs.h"
#include "platform/print_ui.h"
#include "platform/handles.h"
#include "platform/machine/port_kinds.h"
#include "platform/registry.h"
#include "platform/machine/resource_container.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/system_info.h"
#include "platform/machine/system_modules.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "platform/threads.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/setup_machine.h"
#include "wizard.h"
#include "installer_keys.h"

namespace {

namespace fs = std::filesystem;
namespace rc = qv::platform::rc;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;
using qv::setup::testing::registryText;

using installer_keys::kInstalled;
using installer_keys::kInstalling;
constexpr const char* kRemoteInfo = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing\\Remote_Info";
constexpr const char* kHelperResults = "Software\\QvTest\\HelperResults";
constexpr WORD kFrameDialog = 100;
constexpr WORD kBackdropDialog = 101;
// Far beyond any step of a test: only a broken run meets it.
constexpr auto kPatience = std::chrono::seconds(60);

constexpr char kTemplates[] = R"(; the stand-ins of the wizard's windows
DIALOG 100 0 0 200 120 "Frame"
  DEFPUSHBUTTON 1 "OK" 140 100 50 14
END
DIALOG 101 0 0 200 120 "Backdrop"
  DEFPUSHBUTTON 1 "OK" 140 100 50 14
END
)";

// One message a stand-in window got; `text` is the page text of
// WM_USER_OPEN_DLG, or "type|p1" of a posted command.
struct Seen {
  UINT message = 0;
  WPARAM wParam = 0;
  std::string text;
};

// A dialog of the test template, run modally on a thread of its own as the
// wizard's windows run on the main thread, recording the wizard's messages.
class StandInWindow {
 public:
  StandInWindow(HMODULE module, WORD id) {
    shown_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    module_ = module;
    id_ = id;
    thread_ = CreateThread(nullptr, 0, &StandInWindow::body, this, 0, nullptr);
    if (thread_) WaitForSingleObject(shown_, INFINITE);
  }
  ~StandInWindow() {
    if (window_) SendMessageW(window_, WM_COMMAND, IDOK, 0);
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(shown_);
  }
  StandInWindow(const StandInWindow&) = delete;
  StandInWindow& operator=(const StandInWindow&) = delete;

  HWND window() const { return window_; }

  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Waits until `count` messages of the kind have come.
  bool await(UINT message, size_t count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return countLocked(message) >= count; });
  }
  size_t count(UINT message) const {
    std::lock_guard lock(mutex_);
    return countLocked(message);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  size_t countLocked(UINT message) const {
    size_t n = 0;
    for (const Seen& s : seen_) n += s.message == message;
    return n;
  }

  static DWORD body(LPVOID p) {
    auto* self = static_cast<StandInWindow*>(p);
    return static_cast<DWORD>(
        DialogBoxParamW(self->module_, MAKEINTRESOURCEW(self->id_), nullptr, &StandInWindow::proc,
                        reinterpret_cast<LPARAM>(self)));
  }

  static INT_PTR proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<StandInWindow*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      self->window_ = dialog;
      SetEvent(self->shown_);
      return TRUE;
    }
    auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    if (message < WM_USER + 1000) return FALSE;
    Seen s{message, wParam, {}};
    if (message == WM_USER_OPEN_DLG && lParam) s.text = reinterpret_cast<const char*>(lParam);
    if (message == WM_USER_COMMAND) {
      auto block = TakePostedCommand(lParam);
      s.text = std::string(block->szCmdType) + "|" + block->szParam1;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->seen_.push_back(s);
    }
    self->changed_.notify_all();
    return TRUE;
  }

  HMODULE module_ = nullptr;
  WORD id_ = 0;
  HANDLE shown_ = nullptr;
  HANDLE thread_ = nullptr;
  std::atomic<HWND> window_{nullptr};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

// The wizard's windows as the engine sees them: the stand-ins, pages that
// are only names, and a skinned box answered from a list.
class StandInWizard : public CWizardWindows {
 public:
  HWND GetFrameWindow() override { return frame; }
  HWND GetApplicationWindow() override { return nullptr; }
  HWND GetBackdropWindow() override { return backdrop; }
  CSkinDlg* CreateDialogBySection(const char* section, HWND) override {
    if (std::string(section) != "PAGE.MODAL") return nullptr;
    calls.push_back(std::string("create ") + section);
    return page();
  }
  bool LoadConfig(CSkinDlg*, const char* section) override {
    calls.push_back(std::string("config ") + section);
    return true;
  }
  INT_PTR DoModal(CSkinDlg*) override {
    calls.push_back(std::string("modal") + (IsWindowEnabled(frame) ? " frame on" : " frame off") +
                    (IsWindowEnabled(backdrop) ? " backdrop on" : " backdrop off"));
    return IDOK;
  }
  void DeleteDialog(CSkinDlg*) override { calls.push_back("delete"); }
  CSkinDlg* GetCurrentDialog() override { return current ? page() : nullptr; }
  void ToggleShow(CSkinDlg*, const char* name) override { calls.push_back(std::string("toggle ") + name); }
  INT MessageDlg(HWND owner, const char* text, const char* caption, UINT style) override {
    boxes.push_back({text, caption, style, owner == frame});
    const INT answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  }
  bool RebuildDialogs() override {
    calls.push_back("rebuild");
    return true;
  }
  void BlockClose() override { calls.push_back("block close"); }
  void RunEndCommand() override { calls.push_back("end command"); }

  struct Box {
    std::string text;
    std::string caption;
    UINT style;
    bool ownedByFrame;
  };
  HWND frame = nullptr;
  HWND backdrop = nullptr;
  bool current = false;
  std::vector<std::string> calls;
  std::vector<Box> boxes;
  std::vector<INT> answers;

 private:
  // Never looked inside: any address other than null stands for the page.
  CSkinDlg* page() { return reinterpret_cast<CSkinDlg*>(&calls); }
};

class WizardCommands : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:", u"USB001"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, {"qxrun", "qxutil", "qxdiag", "qxrmtint"});
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    makeTemplates();
    script = std::make_unique<qv::platform::dialogs::DialogScript>([](const std::string& m) { ADD_FAILURE() << m; });
    script->on(kFrameDialog, {qv::platform::dialogs::Action::waitClosed(INFINITE)});
    script->on(kBackdropDialog, {qv::platform::dialogs::Action::waitClosed(INFINITE)});
    frame = std::make_unique<StandInWindow>(templates, kFrameDialog);
    backdrop = std::make_unique<StandInWindow>(templates, kBackdropDialog);
    ASSERT_NE(frame->window(), nullptr);
    ASSERT_NE(backdrop->window(), nullptr);
    windows.frame = frame->window();
    windows.backdrop = backdrop->window();
  }

  // The application as the wizard's start-up leaves it; `before` changes
  // the machine first (the helpers' results, the data file).
  void start(bool silent = false) {
    ++runs;
    app = std::make_unique<CSetupApp>();
    app->silent = silent;
    ASSERT_TRUE(GetSetupEnv().Init());
    HWND target = frame->window();
    app->postToWizard = [target](UINT m, WPARAM w, LPARAM l) { return PostMessageA(target, m, w, l) != 0; };
    SetWizardWindows(&windows);
    wizard = std::make_unique<CWizard>();
  }

  void TearDown() override {
    SetWizardWindows(nullptr);
    wizard.reset();
    app.reset();
    frame.reset();
    backdrop.reset();
    script.reset();
    if (templates) FreeLibrary(templates);
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system_modules::resetMissing();
    qv::platform::system::resetOsProfile();
  }

  void makeTemplates() {
    std::string why;
    auto dialogs = rc::parseDialogScript(kTemplates, &why);
    ASSERT_TRUE(dialogs) << why;
    rc::ContainerWriter w;
    for (const auto& d : *dialogs)
      w.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
    const std::string path = machine.root() + "/wizard_templates.qvr";
    ASSERT_TRUE(w.writeFile(path, &why)) << why;
    templates = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(templates, nullptr);
  }

  bool run(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
           const char* p4 = nullptr) {
    return wizard->ExecuteCommand(type, p1, p2, p3, p4);
  }

  void setResult(const char* name, DWORD value) {
    ASSERT_EQ(CRegistry::SetValue(kHelperResults, name, value, HKEY_LOCAL_MACHINE), 0u);
  }
  // A program of the machine that starts and ends at once.
  void insertProgram(const char* windowsPath) {
    fs::copy_file("/bin/true", machine.writeFile(windowsPath, ""), fs::copy_options::overwrite_existing);
    fs::permissions(machine.hostPath(windowsPath), fs::perms::owner_exec, fs::perm_options::add);
  }
  // The log of the latest start (Setup.exe.log, then Setup.exe0.log ...).
  std::string log() const {
    const std::string name = runs <= 1 ? "Setup.exe.log" : "Setup.exe" + std::to_string(runs - 2) + ".log";
    return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\" + name));
  }
  std::string journal() const { return readHost(machine.root() + "/helper_journal.txt"); }
  bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }
  size_t loggedTimes(const std::string& line) const {
    const std::string l = log();
    size_t n = 0;
    for (size_t at = l.find(line); at != std::string::npos; at = l.find(line, at + 1)) ++n;
    return n;
  }
  bool frameEnabled() const { return IsWindowEnabled(frame->window()); }
  bool backdropEnabled() const { return IsWindowEnabled(backdrop->window()); }

  // A printer record of the table, installed.
  void addPrinter(const char* name, bool isDefault) {
    PRINTER_DATA r;
    r.driverName = "Quorvin KD Series";
    r.printerName = name;
    r.defaultPrinter = isDefault ? 1 : 0;
    r.installed = 1;
    ASSERT_TRUE(GetMyPrinter().AddPrinterData(&r));
  }

  int runs = 0;
  HMODULE templates = nullptr;
  std::unique_ptr<qv::platform::dialogs::DialogScript> script;
  std::unique_ptr<StandInWindow> frame;
  std::unique_ptr<StandInWindow> backdrop;
  StandInWizard windows;
  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CWizard> wizard;
};

TEST_F(WizardCommands, MainWindowIsTheFrameAndNoneInASilentRun) {
  start();
  EXPECT_EQ(GetMainWindow(), frame->window());
  app->silent = true;
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_FALSE(PostCommand("CT_OPEN_DLG", "PAGE"));
}

// Programs that start no process leave the wizard as it was.
TEST_F(WizardCommands, ProgramsWithoutAProcessReturnAtOnce) {
  start();
  insertProgram("D:\\data\\quick.exe");
  struct Case {
    const char* type;
    const char* p1;
    bool result;
  };
  const Case cases[] = {
      {"CT_EXE_FILE_WAIT", "$SRC_DIR$\\data\\missing.exe", true},
      {"CT_EXE_FILE_WAIT", "$SRC_DIR$\\data\\readme.txt", true},
      {"CT_EXE_FILE_ACTIVE", "$SRC_DIR$\\data\\readme.txt", true},
      {"CT_OPEN_FILE_WAIT", "D:\\data\\readme.txt", true},
      {"CT_OPEN_FILE_WAIT", "D:\\data\\missing.txt", false},
      {"CT_EXE_FILE_NOWAIT", "$SRC_DIR$\\data\\missing.exe", false},
      {"CT_EXE_FILE_NOWAIT", "$SRC_DIR$\\data\\quick.exe", true},
      {"CT_EXE_AND_TERMINATE", "$SRC_DIR$\\data\\missing.exe", true},
      {"CT_EXE_AND_TERMINATE", "$SRC_DIR$\\data\\readme.txt", true},
  };
  qv::platform::dialogs::ScriptedAnswers noBoxes({}, [](const qv::platform::dialogs::ShownBox&) { ADD_FAILURE() << "box shown"; });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.p1);
    EXPECT_EQ(run(c.type, c.p1), c.result);
    EXPECT_TRUE(frameEnabled());
    EXPECT_TRUE(backdropEnabled());
    EXPECT_FALSE(wizard->commands().terminateRequested());
  }
  EXPECT_EQ(frame->count(WM_USER_END_WAIT), 0u);
  // Only a started process ends the run.
  EXPECT_TRUE(run("CT_EXE_AND_TERMINATE", "$SRC_DIR$\\data\\quick.exe"));
  EXPECT_TRUE(wizard->commands().terminateRequested());
  EXPECT_TRUE(noBoxes.shown().empty());
}

// The wait thread reports the end of a process it then closes, and of a
// handle that is no process at once.
TEST_F(WizardCommands, AWaitThreadReportsTheEndAndClosesItsProcess) {
  start();
  insertProgram("D:\\data\\quick.exe");
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "D:\\data\\quick.exe";
  ASSERT_TRUE(ShellExecuteExA(&info));
  ASSERT_NE(info.hProcess, nullptr);
  const std::pair<HANDLE, BYTE> cases[] = {{reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7777)), 1},
                                           {info.hProcess, 0}};
  size_t ends = 0;
  for (const auto& [process, bringToFront] : cases) {
    auto* record = new WAIT_RECORD;
    record->frame = frame->window();
    record->process = process;
    record->bringToFront = bringToFront;
    HANDLE thread = CreateThread(nullptr, 0, WaitProcessThread, record, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(frame->await(WM_USER_END_WAIT, ++ends));
    EXPECT_EQ(frame->seen().back().wParam, bringToFront);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  EXPECT_FALSE(CloseHandle(info.hProcess));
}

TEST_F(WizardCommands, WaitingProgramsDisableTheWizardUntilTheyEnd) {
  qv::setup::testing::installFakePrograms(machine, QV_SETUP_FAKES, {{"tool", "D:\\data\\tool.exe"}});
  start();
  const std::pair<const char*, WPARAM> cases[] = {{"CT_EXE_FILE_WAIT", 1}, {"CT_EXE_FILE_ACTIVE", 0}};
  size_t ends = 0;
  for (const auto& [type, bringToFront] : cases) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(run(type, "$SRC_DIR$\\data\\tool.exe", "/w"));
    const auto launch = qv::platform::shell::launches().back();
    EXPECT_EQ(launch.verb, "open");
    EXPECT_EQ(launch.directory, "D:\\data");
    EXPECT_EQ(launch.parameters, "/w");
    // The stand-in frame does not enable itself again, as the wizard's does.
    EXPECT_FALSE(frameEnabled());
    EXPECT_FALSE(backdropEnabled());
    qv::setup::testing::releaseTool(machine);
    ASSERT_TRUE(frame->await(WM_USER_END_WAIT, ++ends));
    EXPECT_EQ(frame->seen().back().message, 0x7F8u);
    EXPECT_EQ(frame->seen().back().wParam, bringToFront);
    EnableWindow(frame->window(), TRUE);
    EnableWindow(backdrop->window(), TRUE);
  }
  EXPECT_NE(journal().find("tool|/w\n"), std::string::npos) << journal();
  // A silent run has no wizard to hold back, and disables nothing; the
  // program is still waited for, so the test ends after it.
  app->silent = true;
  EXPECT_TRUE(run("CT_EXE_FILE_WAIT", "$SRC_DIR$\\data\\tool.exe"));
  EXPECT_TRUE(frameEnabled());
  EXPECT_TRUE(backdropEnabled());
  ASSERT_TRUE(frame->await(WM_USER_END_WAIT, ++ends));
}

// A second waiting command while the first program still runs: each wait
// reports its own bring-to-front flag.
TEST_F(WizardCommands, EachWaitKeepsItsOwnRecord) {
  qv::setup::testing::installFakePrograms(machine, QV_SETUP_FAKES, {{"tool", "D:\\data\\tool.exe"}});
  insertProgram("D:\\data\\quick.exe");
  start();
  EXPECT_TRUE(run("CT_EXE_FILE_WAIT", "$SRC_DIR$\\data\\tool.exe"));
  EXPECT_TRUE(run("CT_EXE_FILE_ACTIVE", "$SRC_DIR$\\data\\quick.exe"));
  ASSERT_TRUE(frame->await(WM_USER_END_WAIT, 1));
  qv::setup::testing::releaseTool(machine);
  ASSERT_TRUE(frame->await(WM_USER_END_WAIT, 2));
  const auto seen = frame->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[1].wParam, 1u);
}

TEST_F(WizardCommands, OpenManualRunsItsOpenerAndWaitsForIt) {
  qv::setup::testing::installFakePrograms(machine, QV_SETUP_FAKES, {{"qxopen", "D:\\data\\qxopen.exe"}});
  start();
  EXPECT_TRUE(run("CT_OPEN_MANUAL", "$SRC_DIR$\\data\\Manual\\guide.txt"));
  EXPECT_FALSE(frameEnabled());
  ASSERT_TRUE(frame->await(WM_USER_END_WAIT));
  EXPECT_EQ(frame->seen().back().wParam, 1u);
  EXPECT_NE(journal().find("qxopen|/T D:\\data\\Manual\\guide.txt \n"), std::string::npos) << journal();
}

TEST_F(WizardCommands, OpenFileShowsShellFailuresWithThePath) {
  start();
  qv::platform::dialogs::ScriptedAnswers boxes({IDOK});
  EXPECT_FALSE(run("CT_OPEN_FILE_NOWAIT", "D:\\data\\missing.txt"));
  qv::platform::shell::setShellExecuteResult(SE_ERR_NOASSOC, 1);
  EXPECT_TRUE(run("CT_OPEN_FILE_NOWAIT", "D:\\data\\readme.txt"));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"D:\\data\\readme.txt");
  EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_TRUE(boxes.shown()[0].hadOwner);
  EXPECT_TRUE(run("CT_OPEN_FILE_NOWAIT", "D:\\data\\readme.txt"));
  EXPECT_EQ(qv::platform::shell::launches().back().file, "D:\\data\\readme.txt");
}

TEST_F(WizardCommands, OpenUrlFallsBackToTheAddressAndLogsShellFailures) {
  start();
  constexpr const char* kAddress = "http://www.quorvin.example/support";
  constexpr const char* kNoAssociation = "There is no association for the specified file type.\r\n";
  constexpr const char* kOutOfMemory = "The system is out of memory or resources.\r\n";
  // No browser registered: the address opens with its own program.
  EXPECT_TRUE(run("CT_OPEN_URL", kAddress));
  EXPECT_TRUE(logged("Open IEXPLORE.EXE"));
  EXPECT_EQ(qv::platform::shell::launches().back().file, kAddress);

  qv::platform::shell::setShellExecuteResult(SE_ERR_NOASSOC, 2);
  EXPECT_FALSE(run("CT_OPEN_URL", kAddress));
  EXPECT_EQ(loggedTimes(kNoAssociation), 2u);
  qv::platform::shell::setShellExecuteResult(0, 1);
  EXPECT_TRUE(run("CT_OPEN_URL", kAddress));
  EXPECT_EQ(loggedTimes(kOutOfMemory), 1u);

  // With the browser registered the address goes to it.
  qv::setup::testing::installBrowser(machine, QV_SETUP_FAKES);
  EXPECT_TRUE(run("CT_OPEN_URL", kAddress));
  EXPECT_EQ(qv::platform::shell::launches().back().file, qv::setup::testing::kBrowserPath);
  EXPECT_EQ(qv::platform::shell::launches().back().parameters, kAddress);
}

TEST_F(WizardCommands, OpenBrowseOpensTheMediumsRootForAnEmptyFolder) {
  start();
  EXPECT_TRUE(run("CT_OPEN_BROWSE", ""));
  EXPECT_TRUE(logged("]  Open Browse : D:\\\r\n")) << log();
  EXPECT_EQ(qv::platform::shell::launches().back().file, "D:\\");
}

TEST_F(WizardCommands, OpenManualWithoutItsOpenerOpensTheManualWithoutWaiting) {
  start();
  EXPECT_TRUE(run("CT_OPEN_MANUAL", "$SRC_DIR$\\data\\Manual\\guide.txt"));
  EXPECT_TRUE(logged("Open Manual"));
  EXPECT_EQ(qv::platform::shell::launches().back().file, "D:\\data\\Manual\\guide.txt");
  EXPECT_TRUE(frameEnabled());
  EXPECT_FALSE(run("CT_OPEN_MANUAL", "$SRC_DIR$\\data\\Manual\\missing.txt"));
}

TEST_F(WizardCommands, DevicesAreRefreshedExceptOnNt3AndNt4) {
  start();
  struct Case {
    DWORD major;
    DWORD minor;
    bool refreshed;
  };
  const Case cases[] = {{5, 1, true}, {4, 0, false}, {3, 51, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major);
    qv::platform::system::OsProfile os;
    os.major = c.major;
    os.minor = c.minor;
    qv::platform::system::setOsProfile(os);
    const size_t before = loggedTimes("Call SystemRefresh(QuorvinKD Series,VID_2F1A&PID_0107)");
    EXPECT_TRUE(run("CT_REFRESH_SYSTEM"));
    EXPECT_EQ(loggedTimes("Call SystemRefresh(QuorvinKD Series,VID_2F1A&PID_0107)") - before, c.refreshed ? 1u : 0u);
  }
  for (const char* type : {"CT_START_PREVENT_PNP", "CT_END_PREVENT_PNP", "CT_REMOVE_DEV", "CT_RMHW_DLG"})
    EXPECT_TRUE(run(type)) << type;
  for (const char* line : {"Call StartPreventPnP(QuorvinKD Series)", "Call EndPreventPnP(QuorvinKD Series)",
                           "Call RemoveUnknownDev(QuorvinKD Series,VID_2F1A&PID_0107)"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_NE(journal().find("RemoveHardwareWizardDialog"), std::string::npos);
}

TEST_F(WizardCommands, DiagnosisFindsItsPrinterName) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> table;  // printer name, default flag
    const char* p1;
    DWORD diagnosisEx;  // what DiagnosisEx gives
    bool result;
    std::vector<std::string> calls;  // the diagnosis library's journal lines
  };
  const Case cases[] = {
      {"nothing known", {}, "", 1, false, {}},
      {"the default record", {{"Other", false}, {"Quorvin KD", true}}, "", 1, true,
       {"Diagnosis|Quorvin|Quorvin KD|KD Series|VID_2F1A&PID_0107"}},
      {"no default record: the first installed", {{"First", false}, {"Second", false}}, "", 1, true,
       {"DiagnosisEx|Quorvin|First|KD Series|VID_2F1A&PID_0107|0", "Diagnosis|Quorvin|First|KD Series|VID_2F1A&PID_0107"}},
      {"p1 the default in another case", {{"Quorvin KD", true}}, "QUORVIN kd", 1, true,
       {"Diagnosis|Quorvin|QUORVIN kd|KD Series|VID_2F1A&PID_0107"}},
      {"another name, DiagnosisEx 1", {{"Quorvin KD", true}}, "Another", 1, true,
       {"DiagnosisEx|Quorvin|Another|KD Series|VID_2F1A&PID_0107|0", "Diagnosis|Quorvin|Another|KD Series|VID_2F1A&PID_0107"}},
      {"another name, DiagnosisEx 0", {{"Quorvin KD", true}}, "Another", 0, true,
       {"DiagnosisEx|Quorvin|Another|KD Series|VID_2F1A&PID_0107|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(machine.root() + "/helper_journal.txt");
    setResult("DiagnosisEx", c.diagnosisEx);
    start();
    for (const auto& [printer, isDefault] : c.table) addPrinter(printer, isDefault);
    EXPECT_EQ(run("CT_DIAGNOSIS", c.p1), c.result);
    std::vector<std::string> calls;
    std::istringstream lines(journal());
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("Diagnosis", 0) == 0) calls.push_back(l);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(logged("]  Diagnosis fail!! (Printer Name not found)\r\n"), !c.result);
    wizard.reset();
    app.reset();
  }
}

TEST_F(WizardCommands, PageCommandsReachTheFrame) {
  start();
  EXPECT_TRUE(run("CT_OPEN_DLG", "PAGE.FINISH"));
  EXPECT_TRUE(run("CT_DLG_BACK", "PAGE.ANY"));
  auto seen = frame->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, 0x7FAu);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[0].text, "PAGE.FINISH");
  EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>(-1));
  EXPECT_EQ(seen[1].text, "PAGE.ANY");

  // No printer connected: the test page command opens p1 when p2 is empty.
  frame->clear();
  EXPECT_TRUE(run("CT_OPEN_TEST_PAGE", "PAGE.TESTPAGE", ""));
  EXPECT_TRUE(run("CT_OPEN_TEST_PAGE", "PAGE.TESTPAGE", "PAGE.FINISH"));
  ASSERT_TRUE(frame->await(WM_USER_COMMAND, 2));
  seen = frame->seen();
  EXPECT_EQ(seen[0].text, "CT_OPEN_DLG|PAGE.TESTPAGE");
  EXPECT_EQ(seen[1].text, "CT_OPEN_DLG|PAGE.FINISH");

  // Toggling needs a current page; names are split and trimmed.
  EXPECT_FALSE(run("CT_SHOW_TOGGLE", "OBJ_A"));
  windows.current = true;
  EXPECT_TRUE(wizard->commands().ExecuteLine("CT_SHOW_TOGGLE = \" OBJ_A\" \t,,"));
  EXPECT_TRUE(run("CT_SHOW_TOGGLE", "OBJ_B, \"OBJ_C\",,"));
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"toggle OBJ_A", "toggle OBJ_B", "toggle OBJ_C"}));

  // A modal page has the wizard disabled while it runs, and enabled after.
  windows.calls.clear();
  EXPECT_TRUE(run("CT_DO_MODAL", "PAGE.NONE"));
  EXPECT_TRUE(run("CT_DO_MODAL", "PAGE.MODAL"));
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"create PAGE.MODAL", "config PAGE.MODAL",
                                                     "modal frame off backdrop off", "delete"}));
  EXPECT_TRUE(frameEnabled());
  EXPECT_TRUE(backdropEnabled());
}

TEST_F(WizardCommands, CancelAsksByTheCancelTypeAndTerminatesOnItsButton) {
  constexpr const char* kBuiltIn =
      "Setup is not complete. If you quit the setup program now, the components you requested to add/remove will "
      "not be installed/uninstalled.\r\nYou may run the setup program at a later time to complete the "
      "operations.\r\nAre you sure you want to quit the setup?";
  constexpr const char* kConfigured = "The printer software is not installed yet. Quit the setup now?";
  struct Case {
    const char* cancelType;
    UINT style;
    INT answer;
    bool terminates;
    bool configured;  // the medium's CANCEL_DLG kept
  };
  const Case cases[] = {{"RESUME_EXIT", 0x36, 2, true, false},
                        {"RESUME_EXIT", 0x36, 1, false, false},
                        {"OK_CANCEL", 0x34, 1, true, false},
                        {"OK_CANCEL", 0x34, 2, false, false},
                        {"RESUME_EXIT", 0x36, 2, true, true}};
  const std::string configure = readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
  const std::string cancelSection = "[CANCEL_DLG]\nCANCEL_MSG";
  ASSERT_NE(configure.find(cancelSection), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cancelType) + " " + std::to_string(c.answer) + (c.configured ? " configured" : ""));
    std::string edited = configure;
    edited.replace(edited.find("CANCEL_TYPE = ok_cancel"), std::strlen("CANCEL_TYPE = ok_cancel"),
                   std::string("CANCEL_TYPE = ") + c.cancelType);
    // Without the section the built-in question is asked.
    if (!c.configured) edited.replace(edited.find(cancelSection), cancelSection.size(), "[NO_CANCEL_DLG]\nCANCEL_MSG");
    machine.writeFile("D:\\data\\qxinst.ssi", edited);
    start();
    windows.boxes.clear();
    windows.answers = {c.answer};
    EXPECT_TRUE(run("CT_DLG_CANCEL"));
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0].text, c.configured ? kConfigured : kBuiltIn);
    EXPECT_EQ(windows.boxes[0].caption, "Quorvin Printer Installer Program");
    EXPECT_EQ(windows.boxes[0].style, c.style);
    EXPECT_TRUE(windows.boxes[0].ownedByFrame);
    EXPECT_EQ(wizard->commands().terminateRequested(), c.terminates);
    wizard.reset();
    app.reset();
  }
}

// Cancelling before anything was installed rolls the run back and ends it
// without asking.
TEST_F(WizardCommands, CancelOfTypeNullRollsBackAtOnce) {
  std::string configure = readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
  configure.replace(configure.find("CANCEL_TYPE = ok_cancel"), std::strlen("CANCEL_TYPE = ok_cancel"),
                    "CANCEL_TYPE = NULL");
  machine.writeFile("D:\\data\\qxinst.ssi", configure);
  start();
  int quits = 0;
  wizard->commands().quitApplication = [&] { ++quits; };
  machine.writeFile("C:\\Quorvin\\Run\\file.txt", "copied");
  ASSERT_TRUE(AddHistory("C:\\Quorvin\\Run\\file.txt", qv::setup::kHistoryFile));
  ASSERT_EQ(CRegistry::SetValue(kInstalled, "Dest_Dir", "C:\\Quorvin", HKEY_LOCAL_MACHINE), 0u);
  EXPECT_TRUE(run("CT_DLG_CANCEL"));
  EXPECT_TRUE(windows.boxes.empty());
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Quorvin\\Run\\file.txt")));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalling, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalled, 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(WizardCommands, LongCommandsShowTheWaitCursor) {
  start();
  for (const char* type : {"CT_WRITE_ITEM_INFO", "CT_CHANGE_LANG", "CT_PRINT_PRN_TEST_PAGE", "CT_NO_SUCH_COMMAND"}) {
    SCOPED_TRACE(type);
    const size_t before = qv::platform::cursor::waitCursorsShown();
    run(type, "0x0409");
    EXPECT_GT(qv::platform::cursor::waitCursorsShown(), before);
    EXPECT_FALSE(qv::platform::cursor::waitCursorShowing());
  }
}

TEST_F(WizardCommands, InstalledPrinterListStopsBeforeTheBufferEnd) {
  start();
  // Names of 4,095 characters: four take 16,384 bytes with their NULs,
  // leaving no room for the list's closing empty name.
  const std::string longName(4095, 'P');
  for (int i = 0; i < 4; ++i) addPrinter((longName.substr(1) + char('A' + i)).c_str(), false);
  auto buffer = std::make_unique<char[]>(kPrinterListBytes + 16);
  std::memset(buffer.get(), 0x55, kPrinterListBytes + 16);
  std::memset(buffer.get(), 0, kPrinterListBytes);
  EXPECT_EQ(GetMyPrinter().MyGetInstalledPrinter(buffer.get()), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(buffer.get() + i * 4096), longName.substr(1) + char('A' + i));
  EXPECT_EQ(buffer[3 * 4096], '\0');
  EXPECT_EQ(static_cast<unsigned char>(buffer[kPrinterListBytes]), 0x55u);

  GetMyPrinter().ClearPrinterData();
  addPrinter("One", false);
  addPrinter("Two", true);
  std::memset(buffer.get(), 0, kPrinterListBytes);
  EXPECT_EQ(GetMyPrinter().MyGetInstalledPrinter(buffer.get()), 2);
  EXPECT_EQ(std::string(buffer.get()), "One");
  EXPECT_EQ(std::string(buffer.get() + 4), "Two");
}

// The remote install's account and target list, as the page that asks for
// them leaves them; PC_0 is missing.
void writeRemoteInfo(bool withDomain) {
  CRegistry::SetValue(kRemoteInfo, "User_Name", "installer", HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(kRemoteInfo, "Password", "Pa55-w0rd", HKEY_LOCAL_MACHINE);
  if (withDomain) CRegistry::SetValue(kRemoteInfo, "Domain", "LAB", HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(kRemoteInfo, "NumOfPCs", 2, HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(kRemoteInfo, "PC_1", "10.0.0.7", HKEY_LOCAL_MACHINE);
}

std::vector<uint8_t> installingDacl() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalling, 0, READ_CONTROL, &key) != ERROR_SUCCESS) return {};
  DWORD size = 0;
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<uint8_t> descriptor(size);
  if (size && RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
    descriptor.clear();
  RegCloseKey(key);
  return descriptor;
}

std::vector<WPARAM> progressOf(const StandInWindow& window) {
  std::vector<WPARAM> steps;
  for (const Seen& s : window.seen())
    if (s.message == WM_USER_INSTALL_PROGRESS) steps.push_back(s.wParam);
  return steps;
}

TEST_F(WizardCommands, RemoteInstallGivesEachListedComputerToTheLibrary) {
  start();
  writeRemoteInfo(true);
  const std::vector<uint8_t> dacl = installingDacl();
  ASSERT_FALSE(dacl.empty());
  EXPECT_TRUE(run("CT_RUN_REMOTE_INSTALL"));
  HANDLE thread = wizard->commands().remoteInstallThread();
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(progressOf(*frame), (std::vector<WPARAM>{2, 1, 6}));
  EXPECT_EQ(frame->seen().front().message, 0x7F5u);

  const std::string registryFile = GetSystemInfo().GetTempDir() + "\\RtReg.reg";
  const std::string calls = journal();
  const std::string want = "DoRemoteInstall|10.0.0.7||installer|Pa55-w0rd|LAB|D:|" + registryFile + "|Setup.exe /Remote";
  EXPECT_NE(calls.find(want), std::string::npos) << calls;
  EXPECT_EQ(calls.find("DoRemoteInstall|", calls.find("DoRemoteInstall|") + 1), std::string::npos);
  // The registry file held the Installing tree without the password, and is gone.
  EXPECT_NE(calls.find("RtReg|") , std::string::npos) << calls;
  EXPECT_NE(calls.find("Remote_Info"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("Pa55-w0rd", calls.find(want) + want.size()), std::string::npos) << calls;
  EXPECT_FALSE(fs::exists(machine.hostPath(registryFile)));
  EXPECT_EQ(log().find("Pa55-w0rd"), std::string::npos);
  EXPECT_EQ(registryText(kRemoteInfo, "Password"), "(missing)");
  // The Installing key keeps its subkeys, and with them its descriptor.
  EXPECT_EQ(installingDacl(), dacl);
  // The wizard's end closes the thread's handle.
  wizard.reset();
  EXPECT_FALSE(CloseHandle(thread));
}

TEST_F(WizardCommands, RemoteInstallWithoutAccountLibraryOrFileDoesNothing) {
  struct Case {
    const char* name;
    bool withDomain;
    bool withLibrary;
    DWORD saveFile;
    bool result;
    std::vector<WPARAM> progress;
    const char* logged;
    const char* passwordAfter;  // the Password value the run leaves
  };
  const Case cases[] = {
      // Nothing could reach a computer: the run fails, saying what is missing.
      {"an account value missing", false, true, 1, false, {}, "]  Remote install fail!! (Domain not found in ",
       "Pa55-w0rd"},
      {"no DoRemoteInstall", true, false, 1, true, {6}, nullptr, "(missing)"},
      // A retry finds the password where it was.
      {"the registry file not written", true, true, 0, false, {}, "]  Remote install fail!! (registry file ",
       "Pa55-w0rd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(machine.root() + "/helper_journal.txt");
    if (!c.withLibrary) fs::remove(machine.hostPath("D:\\data\\qxrmtint.dll"));
    setResult("SaveFile", c.saveFile);
    start();
    frame->clear();
    writeRemoteInfo(c.withDomain);
    EXPECT_EQ(run("CT_RUN_REMOTE_INSTALL"), c.result);
    HANDLE thread = wizard->commands().remoteInstallThread();
    EXPECT_EQ(thread != nullptr, c.result);
    if (thread) {
      ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(progressOf(*frame), c.progress);
    EXPECT_EQ(journal().find("DoRemoteInstall"), std::string::npos);
    EXPECT_FALSE(fs::exists(machine.hostPath(GetSystemInfo().GetTempDir() + "\\RtReg.reg")));
    if (c.logged) {
      EXPECT_TRUE(logged(c.logged)) << log();
    }
    EXPECT_EQ(registryText(kRemoteInfo, "Password"), c.passwordAfter);
    EXPECT_EQ(log().find("Pa55-w0rd"), std::string::npos);
    wizard.reset();
    app.reset();
  }
}

// A remote install whose registry file could not be written leaves the
// account as it was, so the next run installs with it.
TEST_F(WizardCommands, RemoteInstallAfterAFailedWriteStillHasThePassword) {
  setResult("SaveFile", 0);
  start();
  writeRemoteInfo(true);
  EXPECT_FALSE(run("CT_RUN_REMOTE_INSTALL"));
  setResult("SaveFile", 1);
  frame->clear();
  EXPECT_TRUE(run("CT_RUN_REMOTE_INSTALL"));
  HANDLE thread = wizard->commands().remoteInstallThread();
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(progressOf(*frame), (std::vector<WPARAM>{2, 1, 6}));
  EXPECT_NE(journal().find("DoRemoteInstall|10.0.0.7||installer|Pa55-w0rd|LAB|"), std::string::npos) << journal();
  EXPECT_EQ(registryText(kRemoteInfo, "Password"), "(missing)");
}

// The Windows test page commands the printer user interface, or the shell
// on systems before Windows 2000, gave.
std::vector<std::string> printerCommands() {
  std::vector<std::string> calls;
  for (const auto& c : qv::platform::printui::printerCommands()) calls.push_back(c.function + " " + c.arguments);
  return calls;
}

// The test-page library the data file names is not on the medium.
void nameAbsentTestPageLibrary(ScopedMachine& machine) {
  std::string data = readHost(machine.hostPath("D:\\Setup.dat"));
  const std::string anchor = "[INSTALLER_FILE_INFO]\n";
  data.insert(data.find(anchor) + anchor.size(), "TESTPAGE_DLL = .\\data\\qxtest.dll\n");
  machine.writeFile("D:\\Setup.dat", data);
}

TEST_F(WizardCommands, TestPagesFallBackToWindowsWhenTheLibraryCannot) {
  struct Case {
    const char* name;
    bool libraryAbsent;
    const char* resultName;  // the library function's result set to -1
    const char* type;
    const char* p2;
    const char* logged;
    bool windowsPage;
  };
  const Case cases[] = {
      {"PrintTestPage missing", true, nullptr, "CT_PRINT_TEST_PAGE", "a", "]  Call PrintTestPage ==> NULL", true},
      {"PrintTestPage -1", false, "PrintTestPage", "CT_PRINT_TEST_PAGE", "a", "]  Call PrintTestPage(", true},
      {"PrintTestPage 1", false, nullptr, "CT_PRINT_TEST_PAGE", "a", "]  Call PrintTestPage(", false},
      {"MetaTestPage missing", true, nullptr, "CT_PRINT_META_TEST_PAGE", "page.emf", "]  Call MetaTestPage ==> NULL",
       true},
      {"MetaTestPage -1", false, "MetaTestPage", "CT_PRINT_META_TEST_PAGE", "page.emf", "]  Call MetaTestPage(",
       true},
      {"PrintPrnFile missing", true, nullptr, "CT_PRINT_PRN_TEST_PAGE", "page.prn", "]  Call PrintPrnFile ==> NULL",
       false},
      {"PrintPrnFile -1", false, "PrintPrnFile", "CT_PRINT_PRN_TEST_PAGE", "page.prn", "]  Call PrintPrnFile(", true},
  };
  const std::string data = readHost(machine.hostPath("D:\\Setup.dat"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.writeFile("D:\\Setup.dat", data);
    if (c.libraryAbsent) nameAbsentTestPageLibrary(machine);
    CRegistry::DeleteKey(kHelperResults, false, HKEY_LOCAL_MACHINE);
    if (c.resultName) setResult(c.resultName, static_cast<DWORD>(-1));
    start();
    const size_t before = printerCommands().size();
    EXPECT_TRUE(run(c.type, "Quorvin KD", c.p2, "b"));
    EXPECT_TRUE(logged(c.logged)) << log();
    const auto calls = printerCommands();
    ASSERT_EQ(calls.size() - before, c.windowsPage ? 1u : 0u);
    if (c.windowsPage) {
      EXPECT_EQ(calls.back(), "PrintUIEntryW /k /n\"Quorvin KD\"");
    }
    wizard.reset();
    app.reset();
  }
}

TEST_F(WizardCommands, WindowsTestPageBySystemFamilyAndName) {
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  struct Case {
    const char* name;
    const char* printer;
    bool windows98;
    const char* missingLibrary;
    int result;
    const char* call;  // the printer command given, none when null
  };
  const Case cases[] = {
      {"printui", "Quorvin KD", false, nullptr, 1, "PrintUIEntryW /k /n\"Quorvin KD\""},
      {"empty name: the recorded default", "", false, nullptr, 1, "PrintUIEntryW /k /n\"Recorded Default\""},
      {"empty name before Windows 2000", "", true, nullptr, 0, "SHInvokePrinterCommand 4|Recorded Default|(null)|1"},
      {"before Windows 2000", "Quorvin KD", true, nullptr, 0, "SHInvokePrinterCommand 4|Quorvin KD|(null)|1"},
      {"printui missing", "Quorvin KD", false, "printui.dll", 0, nullptr},
      {"shell32 missing", "Quorvin KD", true, "shell32.dll", 0, nullptr},
      {"a name ending its quotes", "Quorvin KD\" /x /n\"Other", false, nullptr, 0, nullptr},
  };
  start();
  ASSERT_EQ(CRegistry::SetValue(kInstalling, "Default_Printer", "Recorded Default", HKEY_LOCAL_MACHINE), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.windows98)
      qv::platform::system::setOsProfile(win98);
    else
      qv::platform::system::resetOsProfile();
    qv::platform::system_modules::resetMissing();
    if (c.missingLibrary) qv::platform::system_modules::setLibraryMissing(c.missingLibrary, true);
    const size_t before = printerCommands().size();
    // No such printer: the shell reports that, printui's command is taken.
    EXPECT_EQ(wizard->commands().PrintWindowsTestPage(c.printer), c.result);
    const auto calls = printerCommands();
    ASSERT_EQ(calls.size() - before, c.call ? 1u : 0u);
    if (c.call) {
      EXPECT_EQ(calls.back(), c.call);
    }
  }
  EXPECT_TRUE(logged("holds a double quote"));
}

// The kd printer "Quorvin KD" on USB001, made with qvadmin from the built
// kd driver, with qvprinter on the port and qvspooler running; both are
// stopped by their ids.
class WizardPrinting : public WizardCommands {
 protected:
  using ChildProcess = qv::platform::testing::ChildProcess;

  void SetUp() override {
    WizardCommands::SetUp();
    if (HasFatalFailure()) return;
    ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add-driver", "Quorvin KD Series", "--ui", "qvkdui.dll", "--monitor", "qvkdlmon.dll"},
          {"add-printer", "Quorvin KD", "--port", "USB001", "--driver", "Quorvin KD Series"}}) {
      ChildProcess admin(QV_QVADMIN, args, machine.root());
      ASSERT_EQ(admin.wait(kPatience), 0) << args[0];
    }
    printer = std::make_unique<ChildProcess>(QV_QVPRINTER,
                                             std::vector<std::string>{"--model", "kd", "--port", "USB001", "--draw"},
                                             machine.root());
    ASSERT_TRUE(eventually([] { return fs::exists(*qv::platform::spooler::printerReadyPath(u"USB001")); }));
    spooler = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, machine.root());
    ASSERT_TRUE(eventually([] { return fs::exists(*qv::platform::spooler::spoolerReadyPath()); }));
  }

  void TearDown() override {
    for (ChildProcess* p : {spooler.get(), printer.get()}) {
      if (!p) continue;
      ::kill(p->pid(), SIGTERM);
      EXPECT_EQ(p->wait(kPatience), 0);
    }
    WizardCommands::TearDown();
  }

  // Another process's work is seen only in the files it writes.
  static bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::unique_ptr<ChildProcess> printer;
  std::unique_ptr<ChildProcess> spooler;
};

TEST_F(WizardPrinting, TheWindowsTestPageIsPrintedAndThePrinterDiagnosed) {
  nameAbsentTestPageLibrary(machine);
  start();
  // The printer table as the install items fill it for a run that installed the printer.
  ASSERT_TRUE(run("CT_SET_INST_TYPE", "SILENT_INST"));
  ASSERT_TRUE(GetItems().LoadItems("ITEM_INFO", nullptr));
  ASSERT_TRUE(GetItems().SetPrinterData(GetMyPrinter(), false));
  ASSERT_TRUE(GetMyPrinter().SetInstalled("Quorvin KD Series"));

  EXPECT_TRUE(run("CT_PRINT_TEST_PAGE", "Quorvin KD", "a", "b"));
  EXPECT_TRUE(logged("]  Call PrintTestPage ==> NULL\r\n"));
  const auto commands = qv::platform::printui::printerCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].function, "PrintUIEntryW");
  EXPECT_EQ(commands[0].arguments, "/k /n\"Quorvin KD\"");
  EXPECT_EQ(commands[0].result, 1);
  const std::string page = *qv::platform::spooler::printedFolder(u"USB001") + "/job-1-page-1.png";
  EXPECT_TRUE(eventually([&] { return fs::exists(page); })) << page;

  // Before Windows 2000 the shell prints it, and its result is the command's.
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  qv::platform::system::setOsProfile(win98);
  EXPECT_EQ(wizard->commands().PrintWindowsTestPage("Quorvin KD"), 1);
  qv::platform::system::resetOsProfile();
  const std::string second = *qv::platform::spooler::printedFolder(u"USB001") + "/job-2-page-1.png";
  EXPECT_TRUE(eventually([&] { return fs::exists(second); })) << second;

  EXPECT_TRUE(run("CT_DIAGNOSIS", ""));
  EXPECT_TRUE(logged("]  Diagnose [Quorvin KD]\r\n"));
  EXPECT_TRUE(logged("]  Call Diagnosis(Quorvin,Quorvin KD,KD Series,VID_2F1A&PID_0107)\r\n"));
  EXPECT_FALSE(logged("Call DiagnosisEx"));
}

}  // namespace
