// The install page with a progress bar in this process through the real
// frame: each checked item gets a running row that ends in its result, the
// bar's step follows how fast the items went, failures are listed at the
// end when asked, and the page goes on with its Next command.
#include <string>
#include <vector>

#include "engine/item.h"
#include "engine/my_printer.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/install1_dlg.h"
#include "platform/dialogs.h"
#include "platform/machine/clock.h"
#include "platform/machine/wide.h"

namespace install1_page_test {

using page_fixture::PageTest;

constexpr const char* kInstall1Page = R"(
[INSTALL1.MAIN]
BASE_ON = PAGE.BASE
CAPTION = Installing
FIXED_NEXT = NEXT.INSTALL1
PROGRESS_BAR = CTRL.INSTALL1_BAR
FIXED_STATIC_STATE = CTRL.INSTALL1_STATE
FIXED_LIST_RESULT = CTRL.INSTALL1_LIST
STR_INSTALLING = Installing %s
STR_COMPLETED = %s: done
STR_FAIL = %s: failed
STR_SYSTEMUPDATE = Updating the system
STR_INST_ERROR = These items could not be installed:

[CTRL.INSTALL1_BAR]
POSITION = 40,200
SIZE = 400,16

[CTRL.INSTALL1_STATE]
POSITION = 40,180
SIZE = 400,16

[CTRL.INSTALL1_LIST]
POSITION = 40,220
SIZE = 400,60

[NEXT.INSTALL1]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
)";

constexpr const char* kDriver = "Quorvin KD Printer Driver";

class Install1Page : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kInstall1Page);
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 14;
    // The bar's ticks come only when the test moves the clock.
    qv::platform::clock::stopClockAt(now);
  }
  static void check(std::initializer_list<const char*> sections) {
    CItem& items = GetItems();
    for (int i = 0; i < items.GetItemCount(); ++i) items.GetItemAt(i)->checked = 0;
    for (const char* s : sections) items.GetItemAt(items.FindItem(s))->checked = 1;
  }
  static ITEM_RECORD& item(const char* section) { return *GetItems().GetItemAt(GetItems().FindItem(section)); }
  static std::vector<std::string> rows(CMyAnimListCtrl& list) {
    std::vector<std::string> texts;
    for (int r = 0; r < list.GetRowCount(); ++r) texts.push_back(list.GetRowText(r));
    return texts;
  }
  static std::vector<int> images(CMyAnimListCtrl& list) {
    std::vector<int> ids;
    for (int r = 0; r < list.GetRowCount(); ++r) ids.push_back(list.GetRowImage(r));
    return ids;
  }
};

TEST_F(Install1Page, EachItemEndsInItsRowAndFastItemsMakeTheBarStepLarger) {
  start();
  GetOptions().deviceInstall = false;
  check({"PRINTER_KD", "USER_MANUAL", "STATUS_MONITOR"});
  setHelperResult("MyInstall", 1);
  // The first two items run until the test has looked at their rows: the
  // rows' messages are sent, and one wait for a message may take several.
  setHelperResult("MyInstall.PRINTER_KD.Hold", 1);
  setHelperResult("MyInstall.STATUS_MONITOR.Hold", 1);
  auto* page = pageOf<CInstall1Dlg>("INSTALL1.MAIN");
  ASSERT_NE(page, nullptr);
  show("INSTALL1.MAIN");
  EXPECT_TRUE(frame().closeBlocked());
  // Three items and the system update: four periods of 25000, step 666.
  EXPECT_EQ(page->GetProgress().step(), 666);
  EXPECT_EQ(page->GetProgress().periodSize(), 25000);
  EXPECT_EQ(page->GetPosition(), 0);

  // The first item's row runs until its result; it ended before the bar
  // moved a tenth of its period, so the step is twelve times larger. The
  // rows' messages are sent, so one wait for a message may handle several:
  // what the test sees mid-run it checks only while the hold kept the item.
  CMyAnimListCtrl& list = page->GetResultList();
  handleUntil([&] { return list.GetRowCount() >= 1; });
  if (list.GetRowCount() == 1 && list.GetRowImage(0) == kAnimRunning) {
    EXPECT_EQ(list.GetCurrentRow(), 0);
    EXPECT_EQ(page->GetStateText(), std::string("Installing ") + kDriver);
    for (int k = 0; k < 7; ++k) page->SendMessage(WM_TIMER, kInstall1AnimationTimer);
    EXPECT_EQ(list.GetFrameCounter(), 7);
  }
  setHelperResult("MyInstall.PRINTER_KD.Hold", 0);
  handleUntil([&] { return list.GetRowCount() >= 2; });
  EXPECT_EQ(list.GetRowImage(0), kAnimSuccess);
  if (list.GetRowCount() == 2 && list.GetRowImage(1) == kAnimRunning) {
    EXPECT_EQ(page->GetProgress().step(), 666 * 12);
    EXPECT_EQ(list.GetCurrentRow(), 1);
  }
  setHelperResult("MyInstall.STATUS_MONITOR.Hold", 0);

  waitUntilLeft("INSTALL1.MAIN");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(rows(list), (std::vector<std::string>{std::string(kDriver) + ": done", "Status Monitor: done",
                                                  "User Manual: done", "Updating the system"}));
  EXPECT_EQ(images(list), (std::vector<int>{kAnimSuccess, kAnimSuccess, kAnimSuccess, kAnimSuccess}));
  // Twelve times 7992 would pass the whole range: the step stops there.
  EXPECT_EQ(page->GetProgress().step(), kInstallProgressRange);
  EXPECT_EQ(page->GetPosition(), kInstallProgressRange);
  EXPECT_EQ(item("USER_MANUAL").installed, 1);
  EXPECT_EQ(count(log(), "Type = CT_INSTALL_UPDATE"), 1u);
  // The driver's record is marked by its driver name.
  char names[kPrinterListBytes] = {};
  EXPECT_EQ(GetMyPrinter().MyGetInstalledPrinter(names), 1);
  EXPECT_STREQ(names, "Quorvin KD");
  // Each item had its port argument rewritten and went to the installer once.
  EXPECT_EQ(count(journal(), "MyInstall|"), 3u);
}

TEST_F(Install1Page, TicksCreepThroughThePeriodAndStopAt98000) {
  start();
  GetOptions().deviceInstall = false;
  check({"PRINTER_KD", "USER_MANUAL", "STATUS_MONITOR"});
  auto* page = pageOf<CInstall1Dlg>("INSTALL1.MAIN");
  ASSERT_NE(page, nullptr);
  show("INSTALL1.MAIN");
  // Ticks on the clock, handled before the thread's first report.
  CWnd* bar = page->GetDlgItem(kInstall1ProgressId);
  struct Case {
    int from;
    int after;
  };
  // Period 0 .. 25000, step 666: full below half, half below 0.7, 0.3 below
  // the end, 0.2 below 1.5 periods, nothing beyond; nothing from 98000 on.
  for (const Case& c : {Case{0, 666}, Case{12600, 12933}, Case{17600, 17799}, Case{30000, 30133}, Case{37600, 37600},
                        Case{97999, 97999}, Case{98000, 98000}}) {
    SCOPED_TRACE(c.from);
    bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(c.from));
    page->SendMessage(WM_TIMER, kInstall1ProgressTimer);
    EXPECT_EQ(page->GetPosition(), c.after);
  }
  bar->SendMessage(PBM_SETPOS, 0);
  qv::platform::clock::advance(kInstall1ProgressPeriod);
  pump();
  EXPECT_GE(page->GetPosition(), 666);
  waitUntilLeft("INSTALL1.MAIN");
  EXPECT_EQ(page->GetPosition(), kInstallProgressRange);
}

TEST_F(Install1Page, FailedItemsShowTheFailureImageAndAreNamedOnlyWhenAsked) {
  start();
  GetOptions().deviceInstall = false;
  setHelperResult("MyInstall", 0);
  struct Case {
    bool showErrors;
    size_t boxes;
  };
  // The failures are kept across runs: the run with the box goes first.
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.showErrors);
    GetOptions().showInstallError = c.showErrors;
    check({"PRINTER_KD", "USER_MANUAL"});
    item("USER_MANUAL").installed = 1;
    qv::platform::dialogs::ScriptedAnswers answers(std::vector<INT>(c.boxes, IDOK),
                                                   [](const auto&) { ADD_FAILURE() << "unexpected box"; });
    auto* page = pageOf<CInstall1Dlg>("INSTALL1.MAIN");
    ASSERT_NE(page, nullptr);
    show("INSTALL1.MAIN");
    waitUntilLeft("INSTALL1.MAIN");
    EXPECT_EQ(shownSection(), "NORMAL.END");
    CMyAnimListCtrl& list = page->GetResultList();
    EXPECT_EQ(images(list), (std::vector<int>{kAnimFailure, kAnimFailure, kAnimSuccess}));
    EXPECT_EQ(rows(list)[0], std::string(kDriver) + ": failed");
    // A failure leaves the installed flag as it was.
    EXPECT_EQ(item("USER_MANUAL").installed, 1);
    const auto shown = answers.shown();
    ASSERT_EQ(shown.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(qv::platform::utf16ToUtf8(shown[0].text).value_or("?"),
                std::string("These items could not be installed:\r\n\r\n") + kDriver + "\r\nUser Manual\r\n");
    }
    show("NORMAL.WELCOME");
    pump();
  }
}

TEST_F(Install1Page, WithDeviceInstallTheActivePlugAndPlayThreadReplacesTheCompressOne) {
  start();
  GetOptions().deviceInstall = true;
  ASSERT_TRUE(app->StartCompressPnPThread());
  check({"USER_MANUAL"});
  show("INSTALL1.MAIN");
  EXPECT_FALSE(app->IsCompressPnPRunning());
  EXPECT_TRUE(app->IsActivePnPRunning());
  waitUntilLeft("INSTALL1.MAIN");
  app->StopActivePnPThread();
}

}  // namespace install1_page_test
