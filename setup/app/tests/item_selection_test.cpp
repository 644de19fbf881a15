// The item selection page in this process through the real frame: which
// items it lists and how, what Next writes into them and where it goes,
// and what it tells its children when it is left.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "platform/dialogs.h"
#include "engine/item.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/custom_dlg.h"
#include "wizard.h"

namespace item_selection_test {

using page_fixture::PageTest;

constexpr const char* kPages = R"(
[CUSTOM.ITEMS]
BASE_ON = PAGE.BASE
CAPTION = Items
ITEM_LIST = LIST.ITEMS
FIXED_NEXT = NEXT.ITEMS
FIXED_CHECKBOX_ALL = CHECK.ALL
FIXED_CHANGE_PARAM = CHECK.PARAM

[CUSTOM.WARN]
BASE_ON = CUSTOM.ITEMS
STR_WARNING = Choose at least one item

[CUSTOM.ALL]
BASE_ON = CUSTOM.ITEMS
ITEM_TYPE = ALL,UNCHK

[LIST.ITEMS]
POSITION = 20,80
SIZE = 420,150

[NEXT.ITEMS]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
CMD_PARAM2 = NORMAL.WELCOME

[CHECK.ALL]
NAME = Check All
POSITION = 20,240

[CHECK.PARAM]
NAME = Change Param
POSITION = 200,240
)";

constexpr int kPrinter = 0, kMonitor = 1, kManual = 2;

class ItemSelection : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kPages);
    // The manual item describes itself and has a tip.
    std::string data = qv::setup::testing::readHost(machine.hostPath("D:\\Setup.dat"));
    const std::string section = "[USER_MANUAL]\n";
    data.insert(data.find(section) + section.size(),
                "INST_DESC = Installs the %s\nREMOVE_DESC = Removes %s\nTOOLTIP = The manual in HTML\n");
    machine.writeFile("D:\\Setup.dat", data);
  }

  CCustomDlg* open(const char* section) { return PageTest::open<CCustomDlg>(section); }
  // The item index of each row and its state.
  static std::vector<std::pair<int, int>> rows(CCustomDlg* page) {
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < page->List().GetItemCount(); ++i)
      if (const LIST_ROW* row = page->List().GetRow(i)) r.emplace_back(row->data, row->state);
    return r;
  }
  int rowOf(CCustomDlg* page, int item) {
    for (int i = 0; i < page->List().GetRowCount(); ++i)
      if (page->List().GetRow(i)->data == item) return i;
    return -1;
  }
  static ITEM_RECORD& item(int index) { return *GetItems().GetItem(index); }
  void next(CCustomDlg* page) {
    click(page, kCustomNextId);
    pump();
  }
};

TEST_F(ItemSelection, ListsTheValidItemsWithTheirStatesDescriptionsAndTips) {
  start();
  CCustomDlg* page = open("CUSTOM.ITEMS");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page), (std::vector<std::pair<int, int>>{{kPrinter, 1}, {kMonitor, 1}, {kManual, 0}}));
  const LIST_ROW* manual = page->List().GetRow(rowOf(page, kManual));
  EXPECT_EQ(manual->text[0], "User Manual");
  EXPECT_EQ(manual->description, "Installs the User Manual");
  EXPECT_EQ(manual->tooltip, "The manual in HTML");
  EXPECT_EQ(page->List().GetRow(rowOf(page, kPrinter))->description, "The printer driver") << "DESCRIPTION stands in";

  // An item whose installer went away is not listed the next time.
  ASSERT_TRUE(std::filesystem::remove(machine.hostPath("D:\\data\\Manual\\qxman.exe")));
  show("NORMAL.WELCOME");
  pump();
  page = open("CUSTOM.ITEMS");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page), (std::vector<std::pair<int, int>>{{kPrinter, 1}, {kMonitor, 1}}));
  EXPECT_EQ(count(log(), "User Manual item is invalid to install!!"), 1u);
}

TEST_F(ItemSelection, UncheckedAndAllListsEveryValidItemUnchecked) {
  start();
  CCustomDlg* page = open("CUSTOM.ALL");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page), (std::vector<std::pair<int, int>>{{kPrinter, 0}, {kMonitor, 0}, {kManual, 0}}));
}

TEST_F(ItemSelection, NextWithThePrinterChosenFollowsTheCommandAsConfigured) {
  start();
  CCustomDlg* page = open("CUSTOM.ITEMS");
  ASSERT_NE(page, nullptr);
  next(page);
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_TRUE(item(kPrinter).checked);
  EXPECT_TRUE(item(kMonitor).checked);
  EXPECT_FALSE(item(kManual).checked);
  EXPECT_EQ(item(kManual).checkType, kCheckUnchecked);
  EXPECT_FALSE(GetInstallState().UsesAlternativeParameters());
}

TEST_F(ItemSelection, NextWithoutAPrinterTakesTheSecondParameterAndTurnsTheCheckTypes) {
  start();
  CCustomDlg* page = open("CUSTOM.ITEMS");
  ASSERT_NE(page, nullptr);
  page->List().ToggleItem(rowOf(page, kPrinter));
  page->List().ToggleItem(rowOf(page, kManual));
  ::CheckDlgButton(page->m_hWnd, kChangeParamId, BST_CHECKED);
  next(page);
  EXPECT_EQ(shownSection(), "NORMAL.WELCOME");
  EXPECT_FALSE(item(kPrinter).checked);
  EXPECT_EQ(item(kPrinter).checkType, kCheckUnchecked) << "checked by default, now unchecked";
  EXPECT_TRUE(item(kManual).checked);
  EXPECT_EQ(item(kManual).checkType, kCheckChecked) << "unchecked by default, now checked";
  EXPECT_TRUE(GetInstallState().UsesAlternativeParameters());
  EXPECT_STREQ(page->GetPendingCommand().szParam1, "NORMAL.END") << "the configured command is kept";
  // The page shows the choice the next time.
  page = open("CUSTOM.ITEMS");
  EXPECT_EQ(rows(page), (std::vector<std::pair<int, int>>{{kPrinter, 0}, {kMonitor, 1}, {kManual, 1}}));
}

TEST_F(ItemSelection, NothingCheckedWarnsOnlyWithAWarningText) {
  start();
  struct Case {
    const char* page;
    bool warned;
    const char* after;
  };
  for (const Case& c : {Case{"CUSTOM.WARN", true, "CUSTOM.WARN"}, Case{"CUSTOM.ITEMS", false, "NORMAL.WELCOME"}}) {
    SCOPED_TRACE(c.page);
    CCustomDlg* page = open(c.page);
    ASSERT_NE(page, nullptr);
    ::CheckDlgButton(page->m_hWnd, kCheckAllId, BST_UNCHECKED);
    click(page, kCheckAllId);
    ASSERT_EQ(page->List().GetCheckedIndex(), -1);
    qv::platform::dialogs::ScriptedAnswers boxes(c.warned ? std::vector<INT>{IDOK} : std::vector<INT>{},
                                                 [](const auto& box) { ADD_FAILURE() << "unexpected box"; (void)box; });
    next(page);
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(shown[0].text, u"Choose at least one item");
    }
    EXPECT_EQ(shownSection(), c.after);
    for (int i : {kPrinter, kMonitor, kManual}) EXPECT_FALSE(item(i).checked);
  }
}

// A child of the page that keeps what WM_USER_DLG_END said.
class Child : public CWnd {
 public:
  std::vector<WPARAM> ends;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER_DLG_END) ends.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ItemSelection, LeavingWithoutNextTellsTheChildrenToRestoreAfterNextNot) {
  start();
  CCustomDlg* page = open("CUSTOM.ITEMS");
  ASSERT_NE(page, nullptr);
  Child child;
  ASSERT_TRUE(child.CreateEx(0, "Static", "", WS_CHILD, 0, 0, 10, 10, page->m_hWnd, 0));
  show("NORMAL.WELCOME");
  pump();
  EXPECT_EQ(child.ends, std::vector<WPARAM>{1}) << "left without Next: Back";
  page = open("CUSTOM.ITEMS");
  next(page);
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(child.ends, (std::vector<WPARAM>{1, 0}));
  child.DestroyWindow();
}

}  // namespace item_selection_test
