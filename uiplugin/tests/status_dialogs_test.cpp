// The status dialogs of a running job, the modal instruction dialogs and the
// dialog dispatcher: through the UI libraries loaded by name, answered by
// scripts, with jobs in the machine's spooler. The follow-ups of feature
// switches no model has run through the library with a test model.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/spooler_info.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "platform/threads.h"
#include "support/ui_library.h"
#include "uiplugin/status_dialogs.h"

namespace {

namespace dlg = qv::platform::dialogs;
namespace sp = qv::platform::spooler;
using dlg::Action;
using dlg::DialogScript;
using dlg::DialogView;
using qv::ui::testing::UiLibrary;

using Launcher = BOOL (*)(StatusDlgInfo*);
using WindowDialog = INT (*)(HWND, LPCWSTR);
using PrinterDialog = INT (*)(LPCWSTR, HANDLE);
using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);

// How long a test waits for a dialog thread before it calls the run hung.
constexpr DWORD kThreadDeadlineMs = 60000;

using qv::ui::testing::failOnFault;

// A machine with one printer per name and jobs queued on them.
class JobDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::ui::testing::useBuiltDrivers();
    ASSERT_TRUE(sp::addPort(u"USB001"));
    addPrinter(kPrinter);
    addPrinter(kOtherPrinter);
  }

  void addPrinter(const std::u16string& name) {
    sp::PrinterSpec p;
    p.name = name;
    p.port = u"USB001";
    p.driver = u"QV Driver";
    ASSERT_TRUE(sp::addPrinter(p)) << GetLastError();
  }
  DWORD queueJob(const std::u16string& printer = kPrinter) {
    sp::JobSpec j;
    j.document = u"Page";
    auto id = sp::addJob(printer, j);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  }
  static bool queued(DWORD job, const std::u16string& printer = kPrinter) {
    return static_cast<bool>(qv::drv::GetJobInfo2(printer.c_str(), nullptr, job));
  }
  // The record as the monitor fills it at a job start.
  void fill(StatusDlgInfo& record, DWORD job) {
    record.printerName.store(name_.data());
    record.jobId.store(job);
  }
  // Waits for the dialog thread the launcher left in the record.
  static void awaitThread(const StatusDlgInfo& record) {
    HANDLE thread = record.dialogThread.load();
    if (!thread) return;
    // The thread closes its handle as its last act: a closed handle is a
    // finished thread.
    const DWORD r = WaitForSingleObject(thread, kThreadDeadlineMs);
    ASSERT_NE(r, WAIT_TIMEOUT) << "the dialog thread did not end";
  }
  static std::u16string loadString(HMODULE module, UINT id) {
    std::array<WCHAR, 300> text{};
    const INT n = LoadStringW(module, id, text.data(), static_cast<INT>(text.size()));
    return std::u16string(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
  }
  static bool drew(const DialogView& v, const std::u16string& text, INT control) {
    for (const auto& t : v.texts)
      if (t.text == text && t.controlId == control) return true;
    return false;
  }
  static std::vector<WORD> idsOf(const std::vector<dlg::ShownDialog>& shown) {
    std::vector<WORD> ids;
    for (const auto& s : shown) ids.push_back(s.dialogId);
    return ids;
  }

  static inline const std::u16string kPrinter = u"QV kf";
  static inline const std::u16string kOtherPrinter = u"QV other";
  qv::platform::ScopedMachine machine_;
  std::u16string name_ = kPrinter;
};

TEST_F(JobDialogs, PaperOutCancelShowsCancellingThenDeletesTheJob) {
  UiLibrary lib("qvkf");
  auto showPaperOut = lib.proc<Launcher>("ShowPaperOutDlg");
  ASSERT_NE(showPaperOut, nullptr);
  const DWORD job = queueJob();
  const DWORD otherJob = queueJob();
  StatusDlgInfo record;
  fill(record, job);

  std::promise<void> checked;
  std::shared_future<void> checkedByTest = checked.get_future().share();
  DialogView paperOut, cancelling;
  StatusDlgInfo* seen = &record;
  DialogScript script(failOnFault());
  script.on(255, {Action::inspect([&](const DialogView& v) {
                    paperOut = v;
                    checkedByTest.wait();
                  }),
                  Action::press(IDCANCEL)});
  script.on(252, {Action::inspect([&](const DialogView& v) {
                    cancelling = v;
                    EXPECT_EQ(seen->dialogId.load(), 252u);
                    EXPECT_EQ(seen->cancelling.load(), 1u);
                    EXPECT_EQ(seen->dialogWindow.load(), v.window);
                  }),
                  Action::press(IDCANCEL)});

  ASSERT_EQ(showPaperOut(&record), TRUE);
  // Returned only once shown.
  EXPECT_EQ(record.shown.load(), 1u);
  EXPECT_EQ(record.dialogId.load(), 255u);
  EXPECT_NE(record.dialogProcedure.load(), nullptr);
  HWND window = record.dialogWindow.load();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(record.dialogThread.load(), nullptr);
  EXPECT_EQ(record.cancelling.load(), 0u);
  checked.set_value();
  awaitThread(record);

  EXPECT_FALSE(queued(job)) << "Close in the cancel dialog deletes the job";
  EXPECT_TRUE(queued(otherJob));
  EXPECT_EQ(record.dialogWindow.load(), nullptr);
  EXPECT_EQ(record.dialogThread.load(), nullptr);
  EXPECT_EQ(record.shown.load(), 1u);
  EXPECT_EQ(record.dialogId.load(), 252u);
  EXPECT_EQ(record.cancelling.load(), 1u);

  EXPECT_EQ(paperOut.caption, kPrinter);
  EXPECT_TRUE(paperOut.topmost);
  EXPECT_EQ(paperOut.rect.left, 100);
  EXPECT_EQ(paperOut.rect.top, 100);
  EXPECT_EQ(paperOut.owner, nullptr);
  EXPECT_TRUE(drew(paperOut, loadString(lib.module(), 44), 1094)) << "title: paper out instructions";
  EXPECT_TRUE(drew(paperOut, loadString(lib.module(), 45), 1094));
  // The picture item takes its bitmap's size once drawn.
  HANDLE picture = LoadImageW(lib.module(), MAKEINTRESOURCEW(256), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  ASSERT_NE(picture, nullptr);
  BITMAP b{};
  GetObjectW(static_cast<HGDIOBJ>(picture), sizeof b, &b);
  DeleteObject(static_cast<HGDIOBJ>(picture));
  const dlg::ControlView* item = paperOut.control(1099);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->rect.right - item->rect.left, b.bmWidth);
  EXPECT_EQ(item->rect.bottom - item->rect.top, b.bmHeight);
  EXPECT_EQ(cancelling.caption, kPrinter);
  EXPECT_TRUE(drew(cancelling, loadString(lib.module(), 48), 1089));

  const auto shown = script.shown();
  ASSERT_EQ(idsOf(shown), (std::vector<WORD>{255, 252}));
  for (const auto& s : shown) {
    EXPECT_FALSE(s.failed);
    EXPECT_TRUE(std::filesystem::exists(s.png)) << s.png;
  }
}

TEST_F(JobDialogs, TheMonitorsCloseEndsPaperOutAndKeepsTheJob) {
  UiLibrary lib("qvkf");
  auto showPaperOut = lib.proc<Launcher>("ShowPaperOutDlg");
  const DWORD job = queueJob();
  StatusDlgInfo record;
  fill(record, job);
  DialogScript script(failOnFault());
  script.on(255, {Action::waitClosed(kThreadDeadlineMs)});
  ASSERT_EQ(showPaperOut(&record), TRUE);
  HWND window = record.dialogWindow.load();

  // From another thread, as the monitor's status thread closes it.
  std::thread monitor([&] { EXPECT_NE(SendMessageW(window, WM_COMMAND, IDOK, 0), 0); });
  monitor.join();
  awaitThread(record);
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].result, IDOK);
  EXPECT_TRUE(queued(job));
  EXPECT_EQ(record.dialogWindow.load(), nullptr);

  // The window is gone: a late close returns at once and reaches nothing.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(window, WM_COMMAND, IDOK, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The clock at a test's speed, back to real time however the test ends.
struct ClockSpeed {
  explicit ClockSpeed(double factor) { EXPECT_TRUE(qv::platform::clock::setSpeed(factor)); }
  ~ClockSpeed() { qv::platform::clock::setSpeed(1); }
};

TEST_F(JobDialogs, ContinueHidesPaperOutForTwoSecondsOfTheClock) {
  ClockSpeed fourTimes(4);
  UiLibrary lib("qvkf");
  auto showPaperOut = lib.proc<Launcher>("ShowPaperOutDlg");
  StatusDlgInfo record;
  fill(record, queueJob());
  std::atomic<DWORD> before{0}, after{0};
  std::atomic<bool> visibleAfter{false};
  DialogScript script(failOnFault());
  script.on(255, {Action::inspect([&](const DialogView&) { before = GetTickCount(); }), Action::press(IDOK),
                  Action::inspect([&](const DialogView& v) {
                    after = GetTickCount();
                    visibleAfter = v.visible;
                  }),
                  Action::waitClosed(kThreadDeadlineMs)});
  ASSERT_EQ(showPaperOut(&record), TRUE);
  HWND window = record.dialogWindow.load();
  // Hidden while the paper goes in, then shown again, still open.
  bool sawHidden = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!sawHidden && std::chrono::steady_clock::now() < giveUp) {
    sawHidden = IsWindow(window) && !IsWindowVisible(window);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(sawHidden);
  while (!after && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(record.dialogWindow.load(), window);
  SendMessageW(window, WM_COMMAND, IDOK, 0);
  awaitThread(record);
  EXPECT_GE(after.load() - before.load(), 2000u);
  EXPECT_TRUE(visibleAfter);
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(script.shown()[0].result, IDOK);
}

// The launch takes the printer and job: the monitor rewrites both at its
// next job start, and a late Cancel must delete the job it was shown for.
TEST_F(JobDialogs, ALateCancelDeletesTheJobItWasShownFor) {
  UiLibrary lib("qvkf");
  auto showJam = lib.proc<Launcher>("ShowPaperJamDlg");
  const DWORD first = queueJob();
  const DWORD next = queueJob(kOtherPrinter);
  StatusDlgInfo record;
  fill(record, first);
  std::u16string rewritten = kOtherPrinter;
  std::promise<void> rewrite;
  std::shared_future<void> rewrittenByMonitor = rewrite.get_future().share();
  DialogScript script(failOnFault());
  script.on(253, {Action::inspect([&](const DialogView&) { rewrittenByMonitor.wait(); }), Action::press(IDCANCEL)});
  script.on(252, {Action::inspect([&](const DialogView& v) { EXPECT_EQ(v.caption, kPrinter); }),
                  Action::press(IDCANCEL)});
  ASSERT_EQ(showJam(&record), TRUE);
  record.printerName.store(rewritten.data());
  record.jobId.store(next);
  rewrite.set_value();
  awaitThread(record);
  EXPECT_FALSE(queued(first));
  EXPECT_TRUE(queued(next, kOtherPrinter));
}

TEST_F(JobDialogs, LauncherRefusesWhatCannotShowWithoutWaitingOrFollowUp) {
  UiLibrary lib("qvkf");
  auto showPaperOut = lib.proc<Launcher>("ShowPaperOutDlg");
  const DWORD job = queueJob();
  DialogScript script(failOnFault());
  EXPECT_EQ(showPaperOut(nullptr), FALSE);
  StatusDlgInfo noPrinter;
  noPrinter.jobId.store(job);
  EXPECT_EQ(showPaperOut(&noPrinter), FALSE);

  // A library without the dialog: the thread starts, the dialog does not.
  StatusDlgInfo record;
  fill(record, job);
  qv::UiRules rules = qv::uiRules(qv::ModelId::kf);
  qv::ui::UiModule ui(qv::model(qv::ModelId::kf), rules);
  ui.handle = nullptr;
  EXPECT_EQ(qv::ui::startStatusDialog(ui, &record, qv::ui::StatusDialog::paperOut), FALSE);
  EXPECT_EQ(record.shown.load(), 1u);
  awaitThread(record);
  EXPECT_EQ(record.dialogWindow.load(), nullptr);
  EXPECT_EQ(record.dialogThread.load(), nullptr);
  EXPECT_TRUE(queued(job)) << "no follow-up for a dialog that never showed";
  EXPECT_TRUE(script.shown().empty());
}

// The follow-up of each status dialog by family and feature switches. No
// model has features 6 or 16; a test model adds them to kf's profile.
TEST_F(JobDialogs, FollowUpsByFamilyAndFeatures) {
  struct Case {
    const char* name;
    qv::ModelId model;
    uint32_t addedFeatures;
    qv::ui::StatusDialog which;
    std::vector<WORD> dialogs;  // shown, in order, each answered Cancel
    INT header;                 // of the first dialog, and its title string
    UINT title;
    bool deleted;
  };
  using qv::ui::StatusDialog;
  const Case cases[] = {
      {"A jam: cancel dialog, then deletion", qv::ModelId::kf, 0, StatusDialog::paperJam, {253, 252}, 1095, 46, true},
      {"A jam with 16: deleted at once", qv::ModelId::kf, qv::features({16}), StatusDialog::paperJam, {253}, 1095, 46,
       true},
      {"A rear tray: nothing without 6", qv::ModelId::kf, 0, StatusDialog::rearTrayPaperOut, {261}, 1094, 75, false},
      {"A rear tray with 6", qv::ModelId::kf, qv::features({6}), StatusDialog::rearTrayPaperOut, {261, 252}, 1094, 75,
       true},
      {"A paper out with 6: front tray title", qv::ModelId::kd, qv::features({6}), StatusDialog::paperOut, {255, 252},
       1094, 76, true},
      {"A failure: no follow-up", qv::ModelId::kf, 0, StatusDialog::failure, {266}, 1109, 84, false},
      {"B jam: always the cancel dialog", qv::ModelId::rh, 0, StatusDialog::paperJam, {159, 158}, 1095, 46, true},
      {"B rear tray: always applies", qv::ModelId::rj, 0, StatusDialog::rearTrayPaperOut, {167, 158}, 1094, 75, true},
      {"B paper out: front tray title", qv::ModelId::rn, 0, StatusDialog::paperOut, {161, 158}, 1094, 76, true},
      {"B cancel closed", qv::ModelId::rt, 0, StatusDialog::cancel, {158}, 1089, 48, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = "qv" + std::string(qv::model(c.model).prefix);
    UiLibrary lib(prefix);
    qv::UiRules rules = qv::uiRules(c.model);
    rules.featureMask |= c.addedFeatures;
    qv::ui::UiModule ui(qv::model(c.model), rules);
    ui.handle = lib.module();
    const DWORD job = queueJob();
    StatusDlgInfo record;
    fill(record, job);
    DialogView first;
    DialogScript script(failOnFault());
    script.on(c.dialogs[0], {Action::inspect([&](const DialogView& v) { first = v; }), Action::press(IDCANCEL)});
    if (c.dialogs.size() > 1) script.on(c.dialogs[1], {Action::press(IDCANCEL)});
    ASSERT_EQ(qv::ui::startStatusDialog(ui, &record, c.which), TRUE);
    awaitThread(record);
    EXPECT_EQ(idsOf(script.shown()), c.dialogs);
    EXPECT_EQ(queued(job), !c.deleted);
    EXPECT_EQ(record.dialogId.load(), c.dialogs.back());
    EXPECT_TRUE(drew(first, loadString(lib.module(), c.title), c.header)) << "title string " << c.title;
    EXPECT_EQ(script.remaining(), 0u);
  }
}

TEST_F(JobDialogs, ModalDialogsAnswerContinueOrCancel) {
  UiLibrary lib("qvkf");
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &handle, nullptr));
  auto byWindow = [&](const char* name) { return lib.proc<WindowDialog>(name); };
  auto byPrinter = [&](const char* name) { return lib.proc<PrinterDialog>(name); };
  struct Case {
    const char* name;
    std::function<INT()> call;
    WORD dialog;
    INT press;
    INT header;
    UINT title;
    bool headerCleared;
  };
  const Case cases[] = {
      {"cover open, continue", [&] { return byWindow("CoverOpenDialog")(nullptr, kPrinter.c_str()); }, 264, IDOK, 1108,
       83, true},
      {"cover open, cancel", [&] { return byWindow("CoverOpenDialog")(nullptr, kPrinter.c_str()); }, 264, IDCANCEL,
       1108, 83, true},
      {"no communication, no window", [&] { return byWindow("ShowCommNotAvailDlg")(nullptr, kPrinter.c_str()); }, 268,
       IDOK, 1112, 87, true},
      {"not attached", [&] { return byWindow("PrinterNotAttachedDialog")(nullptr, kPrinter.c_str()); }, 267, IDCANCEL,
       1110, 85, true},
      {"manual feed by name", [&] { return byPrinter("PopupManualDialog")(kPrinter.c_str(), nullptr); }, 247, IDOK,
       1078, 34, false},
      {"manual feed by handle", [&] { return byPrinter("PopupManualDialog")(nullptr, handle); }, 247, IDCANCEL, 1078,
       34, false},
      {"banner by handle", [&] { return byPrinter("PopupBannerDialog")(nullptr, handle); }, 248, IDOK, 1079, 36, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogView seen;
    DialogScript script(failOnFault());
    script.on(c.dialog, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::press(c.press)});
    EXPECT_EQ(c.call(), c.press);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(seen.caption, kPrinter);
    EXPECT_TRUE(seen.topmost);
    EXPECT_EQ(seen.rect.left, 100);
    EXPECT_EQ(seen.rect.top, 100);
    ASSERT_NE(seen.control(c.header), nullptr);
    EXPECT_EQ(seen.control(c.header)->text.empty(), c.headerCleared);
    EXPECT_TRUE(drew(seen, loadString(lib.module(), c.title), c.header));
  }
  ClosePrinter(handle);

  // A printer that cannot be read: −1 and no dialog.
  DialogScript none(failOnFault());
  EXPECT_EQ(byWindow("CoverOpenDialog")(nullptr, u"No such printer"), -1);
  EXPECT_EQ(byWindow("PrinterNotAttachedDialog")(nullptr, u"No such printer"), -1);
  EXPECT_EQ(byPrinter("PopupBannerDialog")(nullptr, nullptr), -1);
  EXPECT_TRUE(none.shown().empty());
}

TEST_F(JobDialogs, ModalDialogsAreOwnedByTheGivenWindowsParent) {
  UiLibrary lib("qvkf");
  auto coverOpen = lib.proc<WindowDialog>("CoverOpenDialog");
  auto dispatch = lib.proc<Dispatcher>("WispPopupDialog");
  HWND manualFeed = nullptr;
  DialogView cover;
  INT nested = 0;
  DialogScript script(failOnFault());
  // From inside the manual-feed dialog, as a page asks with one of its controls.
  script.on(247, {Action::inspect([&](const DialogView& v) {
                    manualFeed = v.window;
                    nested = coverOpen(GetDlgItem(v.window, IDOK), kPrinter.c_str());
                  }),
                  Action::press(IDCANCEL)});
  script.on(264, {Action::inspect([&](const DialogView& v) { cover = v; }), Action::press(IDOK)});
  EXPECT_EQ(dispatch(8, name_.data(), nullptr), IDCANCEL);
  EXPECT_EQ(nested, IDOK);
  EXPECT_EQ(cover.owner, manualFeed);
  EXPECT_FALSE(cover.topmost) << "an owned dialog stays where its template puts it";
}

TEST_F(JobDialogs, DispatcherOpensEachTypesDialog) {
  struct Case {
    const char* prefix;
    DWORD type;
    std::vector<WORD> dialogs;  // empty: −1 and nothing shown
    bool status;
  };
  const Case cases[] = {
      {"qvkf", 8, {247}, false},  {"qvkf", 9, {248}, false},  {"qvkf", 11, {252}, true},
      {"qvkf", 12, {255, 252}, true}, {"qvkf", 13, {261}, true}, {"qvkf", 14, {253, 252}, true},
      {"qvkf", 15, {264}, false}, {"qvkf", 16, {267}, false}, {"qvkf", 17, {266}, true},
      {"qvkf", 18, {268}, false}, {"qvrh", 8, {153}, false},  {"qvrh", 12, {161, 158}, true},
      {"qvrh", 13, {167, 158}, true},
      // Nothing to open, or not yet (type 3 has only OK: alignment_dialogs_test;
      // the wizards and the setup prompt: cartridge_wizard_test).
      {"qvkf", 4, {}, false},     {"qvkf", 19, {}, false},
      {"qvkf", 0xFFFFFFFF, {}, false},
      {"qvrh", 15, {}, false},    {"qvrh", 16, {}, false},    {"qvrh", 17, {}, true},
      {"qvrh", 18, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " type " + std::to_string(c.type));
    UiLibrary lib(c.prefix);
    auto dispatch = lib.proc<Dispatcher>("WispPopupDialog");
    ASSERT_NE(dispatch, nullptr);
    const DWORD job = queueJob();
    StatusDlgInfo record;
    fill(record, job);
    record.shown.store(1);
    DWORD dialogThread = 0;
    DialogScript script(failOnFault());
    for (WORD id : c.dialogs)
      script.on(id, {Action::inspect([&](const DialogView&) { dialogThread = GetCurrentThreadId(); }),
                     Action::press(IDCANCEL)});
    const INT result = dispatch(c.type, name_.data(), &record);
    EXPECT_EQ(idsOf(script.shown()), c.dialogs);
    if (c.dialogs.empty()) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(record.dialogId.load(), 0u);
      continue;
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialogThread, GetCurrentThreadId()) << "run on the caller's thread";
    if (c.status) {
      EXPECT_EQ(record.dialogId.load(), c.dialogs.back());
      EXPECT_NE(record.dialogProcedure.load(), nullptr);
      EXPECT_EQ(record.shown.load(), 1u);
      EXPECT_EQ(queued(job), c.dialogs.size() == 1);
    }
  }
}

TEST_F(JobDialogs, DispatcherRefusesMissingArguments) {
  UiLibrary lib("qvkf");
  auto dispatch = lib.proc<Dispatcher>("WispPopupDialog");
  DialogScript script(failOnFault());
  StatusDlgInfo noPrinter;
  for (DWORD type : {11u, 12u, 13u, 14u, 17u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(dispatch(type, name_.data(), nullptr), -1);
    EXPECT_EQ(dispatch(type, name_.data(), &noPrinter), -1);
  }
  for (DWORD type : {8u, 9u, 15u, 16u, 18u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(dispatch(type, nullptr, nullptr), -1);
  }
  EXPECT_TRUE(script.shown().empty());
}

}  // namespace
