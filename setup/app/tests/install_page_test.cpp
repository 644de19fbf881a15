// The install page with item lines in this process through the real frame:
// its thread hands each checked item to the installer stand-in, the lines
// and the items' flags follow each report, then the system work and the
// end command run and the page goes on.
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/install_dlg.h"

namespace install_page_test {

using page_fixture::PageTest;

constexpr const char* kInstallPages = R"(
[INSTALL.MAIN]
BASE_ON = PAGE.BASE
CAPTION = Installing
FIXED_NEXT = NEXT.INSTALL
FIXED_CANCEL = BUTTON.INSTALL_CANCEL
NUM_OF_CONTENT = 4
CONTENT_RECT_0 = 60,80,400,100
CONTENT_RECT_1 = 60,120,400,140
CONTENT_RECT_2 = 60,160,400,180
CONTENT_RECT_3 = 60,200,400,220
CONTENT_BK_COLOR = 236,236,228
STR_INSTALLING = Installing %s (100%%)
STR_COMPLETED = %s: done
STR_FAIL = %s: failed
STR_SYSTEMUPDATE = Updating the system

[INSTALL.GAPS]
BASE_ON = PAGE.BASE
FIXED_NEXT = NEXT.INSTALL
NUM_OF_CONTENT = 3
CONTENT_RECT_0 = 60,80,400,100
CONTENT_RECT_2 = 60,160,400,180
STR_COMPLETED = %s: done
STR_SYSTEMUPDATE = Updating the system

[INSTALL.ONE_LINE]
BASE_ON = INSTALL.MAIN
NUM_OF_CONTENT = 1
STR_SYSTEMUPDATE =

[NEXT.INSTALL]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[BUTTON.INSTALL_CANCEL]
NAME = Cancel
POSITION = 380,284
SIZE = 80,24
)";

constexpr const char* kDriver = "Quorvin KD Printer Driver";

class InstallPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kInstallPages);
  }
  // Exactly these items checked.
  static void check(std::initializer_list<const char*> sections) {
    CItem& items = GetItems();
    for (int i = 0; i < items.GetItemCount(); ++i) items.GetItemAt(i)->checked = 0;
    for (const char* s : sections) {
      const int i = items.FindItem(s);
      ASSERT_GE(i, 0) << s;
      items.GetItemAt(i)->checked = 1;
    }
  }
  static ITEM_RECORD& item(const char* section) { return *GetItems().GetItemAt(GetItems().FindItem(section)); }
  CInstallDlg* run(const char* section) {
    auto* page = pageOf<CInstallDlg>(section);
    if (!page) return nullptr;
    show(section);
    EXPECT_TRUE(frame().closeBlocked());
    waitUntilLeft(section);
    EXPECT_EQ(shownSection(), "NORMAL.END");
    return page;
  }
  std::vector<std::string> lines(const CInstallDlg& page) const {
    std::vector<std::string> texts;
    for (int n = 0; n < page.GetLineCount(); ++n) texts.push_back(page.GetLineText(n));
    return texts;
  }
  std::vector<int> icons(const CInstallDlg& page) const {
    std::vector<int> ids;
    for (int n = 0; n < page.GetLineCount(); ++n) ids.push_back(page.GetLineIcon(n));
    return ids;
  }
};

TEST_F(InstallPage, InstallsEachCheckedItemShowingItsLineThenUpdatesAndGoesOn) {
  start();
  // The driver's record is known by its driver name, not its printer name.
  ASSERT_NE(item("PRINTER_KD").driverName, item("PRINTER_KD").printerName);
  struct Case {
    const char* name;
    DWORD result;  // of every MyInstall
    std::vector<std::string> lines;
    std::vector<int> icons;
    BYTE installed;
  };
  const std::string driver = kDriver;
  const Case cases[] = {
      {"failing",
       0,
       {driver + ": failed", "User Manual: failed", "Updating the system", ""},
       {kIconFailed, kIconFailed, kIconWaiting, kIconWaiting},
       0},
      {"succeeding",
       1,
       {driver + ": done", "User Manual: done", "Updating the system", ""},
       {kIconDone, kIconDone, kIconWaiting, kIconWaiting},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setHelperResult("MyInstall", c.result);
    check({"PRINTER_KD", "USER_MANUAL"});
    auto* page = pageOf<CInstallDlg>("INSTALL.MAIN");
    ASSERT_NE(page, nullptr);
    show("INSTALL.MAIN");
    // Before the thread's first report the lines name what will be installed.
    EXPECT_EQ(page->GetLineText(0), "Installing " + driver + " (100%)");
    EXPECT_EQ(page->GetLineText(2), "Updating the system");
    const size_t updates = count(log(), "Type = CT_INSTALL_UPDATE");
    waitUntilLeft("INSTALL.MAIN");
    EXPECT_EQ(shownSection(), "NORMAL.END");
    EXPECT_EQ(lines(*page), c.lines);
    EXPECT_EQ(icons(*page), c.icons);
    EXPECT_EQ(item("PRINTER_KD").installed, c.installed);
    EXPECT_EQ(item("USER_MANUAL").installed, c.installed);
    EXPECT_EQ(count(log(), "Type = CT_INSTALL_UPDATE"), updates + 1);
    EXPECT_NE(log().find(std::string("]   ") + kDriver + " Installation ==> " + (c.result ? "Success" : "Fail")),
              std::string::npos);
    EXPECT_EQ(GetInstallState().IsPrinterInstalled(), c.result != 0);
  }
  // Each item went to the installer with its key, in order, once per run.
  const std::string installing = GetInstallingKey();
  EXPECT_EQ(count(journal(), "MyInstall|0|" + installing + "|" + installing + "\\Items\\PRINTER_KD|0\n"), 2u);
  EXPECT_EQ(count(journal(), "MyInstall|0|" + installing + "|" + installing + "\\Items\\USER_MANUAL|0\n"), 2u);
  EXPECT_EQ(count(journal(), "MyInstall|"), 4u);
  // The printer's record is marked, so its name is the installed printer's.
  char names[kPrinterListBytes] = {};
  EXPECT_EQ(GetMyPrinter().MyGetInstalledPrinter(names), 1);
  EXPECT_STREQ(names, "Quorvin KD");

  // The line being worked on animates through the five frames.
  auto* page = pageOf<CInstallDlg>("INSTALL.MAIN");
  for (int k = 0; k < 6; ++k) {
    page->SendMessage(WM_TIMER, kInstallAnimationTimer, 0);
    EXPECT_EQ(page->GetLineIcon(page->GetCurrentLine()), kIconFirstFrame + k % kIconFrames);
  }
}

TEST_F(InstallPage, WithoutItemsTheUpdateStillRunsAndLinesFollowTheRectangles) {
  start();
  check({});
  const size_t updates = count(log(), "Type = CT_INSTALL_UPDATE");
  CInstallDlg* page = run("INSTALL.MAIN");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(lines(*page), (std::vector<std::string>{"Updating the system", "", "", ""}));
  EXPECT_EQ(count(log(), "Type = CT_INSTALL_UPDATE"), updates + 1);
  EXPECT_EQ(count(journal(), "MyInstall|"), 0u);

  // A line without its rectangle is not made; the next one is.
  check({"PRINTER_KD"});
  page = run("INSTALL.GAPS");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(lines(*page), (std::vector<std::string>{std::string(kDriver) + ": done", "Updating the system"}));

  // More checked items than lines: the lines show what fits, every item is installed.
  check({"PRINTER_KD", "USER_MANUAL", "STATUS_MONITOR"});
  page = run("INSTALL.ONE_LINE");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(lines(*page), std::vector<std::string>{std::string(kDriver) + ": done"});
  EXPECT_EQ(count(journal(), "MyInstall|"), 4u);
  EXPECT_EQ(item("STATUS_MONITOR").installed, 1);
}

TEST_F(InstallPage, AnUninstallDeletesEachRemovedItemsRecordAndEndsWithDeleteAll) {
  start();
  check({"USER_MANUAL"});
  const std::string record = GetInstalledKey() + "\\Items\\USER_MANUAL";
  ASSERT_EQ(CRegistry::SetValue(record.c_str(), "InstallNow", static_cast<DWORD>(1), HKEY_LOCAL_MACHINE), 0u);
  ASSERT_EQ(CRegistry::SetValue(GetInstallingKey().c_str(), "Setup_Type", static_cast<DWORD>(kSetupUninstall),
                                HKEY_LOCAL_MACHINE),
            0u);
  item("USER_MANUAL").installed = 1;
  CInstallDlg* page = run("INSTALL.MAIN");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetSetupType(), kSetupUninstall);
  EXPECT_EQ(item("USER_MANUAL").installed, 0);
  EXPECT_EQ(qv::setup::testing::registryNumber(record, "InstallNow"), 0xDEADBEEFu);
  EXPECT_NE(log().find("]   User Manual Uninstallation ==> Success"), std::string::npos);
  EXPECT_NE(log().find("Type = CT_DELETE_ALL"), std::string::npos);
  EXPECT_EQ(log().find("Type = CT_INSTALL_UPDATE"), std::string::npos);
  // The item was installed before: the installer was told so.
  EXPECT_NE(journal().find("\\Items\\USER_MANUAL|1\n"), std::string::npos);
}

}  // namespace install_page_test
