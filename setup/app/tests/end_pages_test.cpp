// The pages that end a run, in this process through the real frame: the
// finish page (End, online registration, test print) and the test page page
// (the connection question, diagnosis and test page, its two ways on).
#include <string>
#include <vector>

#include "engine/my_printer.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/finish_dlg.h"
#include "pages/normal_dlg.h"
#include "pages/test_page_dlg.h"
#include "platform/gdi.h"

namespace end_pages_test {

using page_fixture::PageTest;

constexpr const char* kEndPages = R"(
[FINISH.DONE]
BASE_ON = PAGE.BASE
CAPTION = Done
FIXED_END = BUTTON.END
FIXED_CHECKBOX = CHECK.ONLINE
FIXED_CHECKBOX_TESTPRINT = CHECK.TESTPRINT
FIXED_RADIO_REBOOT = RADIO.NOW
FIXED_RADIO_NO_REBOOT = RADIO.LATER
TEST_PAGE_TYPE =  " "prn" "
TESTPAGE_FILE = page.prn

[FINISH.REG]
BASE_ON = FINISH.DONE
ONLINE_REG_URL = "http://register.example/kd"

[BUTTON.END]
NAME = End
POSITION = 380,284
SIZE = 80,24

[CHECK.ONLINE]
NAME = Register online
POSITION = 30,80
SIZE = 200,16
BACK_COLOR = 255,255,0

[CHECK.TESTPRINT]
POSITION = 30,100
SIZE = 200,16
CHECK_BOX_INIT = 1

[RADIO.NOW]
POSITION = 40,140
SIZE = 200,16
RADIO_INIT = 1

[RADIO.LATER]
POSITION = 40,160
SIZE = 200,16

[TEST_PAGE.ASK]
BASE_ON = PAGE.BASE
CAPTION = Test page
FIXED_NEXT = NEXT.TESTPAGE
FIXED_CHECKBOX = CHECK.TESTPAGE
FIXED_RADIO_0 = RADIO.YES
FIXED_RADIO_1 = RADIO.NO
DEVICE_CONNECT_MSG = Connect the printer.
TESTPAGE_STRING = Hello
TESTPAGE_URL = http://kd.example/
TESTPAGE_BITMAP = PAGE_BMP

[TEST_PAGE.PLAIN]
BASE_ON = PAGE.BASE
CAPTION = Plain test page
FIXED_NEXT = NEXT.PLAIN
FIXED_CHECKBOX = CHECK.TESTPAGE

[NEXT.TESTPAGE]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
CMD_PARAM2 = NORMAL.WELCOME

[NEXT.PLAIN]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[CHECK.TESTPAGE]
POSITION = 30,80
SIZE = 200,16

[RADIO.YES]
POSITION = 30,100
SIZE = 200,16
BACK_COLOR = 0,128,0
RADIO_INIT = 1

[RADIO.NO]
POSITION = 30,120
SIZE = 200,16
)";

// The printer table as installs leave it: (driver, printer, installed, default).
void setPrinters(std::initializer_list<std::tuple<const char*, const char*, bool, bool>> records) {
  CMyPrinter& printers = GetMyPrinter();
  printers.ClearPrinterData();
  for (const auto& [driver, name, installed, isDefault] : records) {
    PRINTER_DATA r;
    r.driverName = driver;
    r.printerName = name;
    r.installed = installed ? 1 : 0;
    r.defaultPrinter = isDefault ? 1 : 0;
    ASSERT_TRUE(printers.AddPrinterData(&r));
  }
}

class EndPages : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kEndPages);
  }
  // The lines of the helper journal that call this function.
  std::vector<std::string> calls(const std::string& function) const {
    std::vector<std::string> found;
    const std::string all = journal();
    for (size_t at = all.find(function + "|"); at != std::string::npos; at = all.find(function + "|", at + 1))
      if (at == 0 || all[at - 1] == '\n') found.push_back(all.substr(at, all.find('\n', at) - at));
    return found;
  }
};

TEST(TestPageType, ReadsTheKindThroughBlanksQuotesAndCase) {
  const std::pair<const char*, TestPageType> cases[] = {
      {" \"prn\" ", kTestPagePrinterFile}, {"\t\"WmF\"\t", kTestPageMetafile}, {"PRN", kTestPagePrinterFile},
      {"bmp", kTestPageStandard},          {"", kTestPageStandard},              {"PRN WMF", kTestPageStandard}};
  for (const auto& [text, kind] : cases) EXPECT_EQ(ParseTestPageType(text), kind) << text;
}

TEST_F(EndPages, FinishPageTakesItsSkinAndCannotBeClosed) {
  start();
  CFinishDlg* page = open<CFinishDlg>("FINISH.DONE");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(shownSection(), "FINISH.DONE");
  EXPECT_TRUE(page->IsCancelBlocked());
  EXPECT_EQ(page->GetTestPageType(), kTestPagePrinterFile);
  EXPECT_EQ(page->IsTestPrintChecked(), 1);
  EXPECT_EQ(page->IsOnlineChecked(), 0);
  EXPECT_EQ(page->IsDlgButtonChecked(kFinishTestPrintId), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(page->IsDlgButtonChecked(kFinishRestartLaterId), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(page->IsDlgButtonChecked(kFinishRestartNowId), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(page->GetDlgItemText(kFinishOnlineId), "Register online");
  // No key for the reboot box: it stays hidden.
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kFinishRebootId)));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kFinishOnlineId)));

  // The check boxes paint their text transparently, on their colour when given.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const auto colour = [&](int id) {
    SetBkMode(dc, OPAQUE);
    return reinterpret_cast<HBRUSH>(SendMessageA(page->m_hWnd, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, id))));
  };
  HBRUSH online = colour(kFinishOnlineId);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, 2, 2};
  FillRect(dc, &all, online);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  EXPECT_NE(colour(kFinishTestPrintId), online);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  EXPECT_TRUE(frame().closeBlocked());
  SendMessageA(frameWindow(), WM_CLOSE, 0, 0);
  pump();
  EXPECT_FALSE(quit);
  EXPECT_TRUE(IsWindow(frameWindow()));
  EXPECT_EQ(shownSection(), "FINISH.DONE");
}

TEST_F(EndPages, EndPrintsOnTheDefaultPrinterElseTheFirstInstalledThenEnds) {
  start();
  CFinishDlg* page = open<CFinishDlg>("FINISH.DONE");
  ASSERT_NE(page, nullptr);
  const size_t launchesBefore = qv::platform::shell::launches().size();
  struct Case {
    const char* name;
    std::initializer_list<std::tuple<const char*, const char*, bool, bool>> printers;
    const char* printed;
  };
  const Case cases[] = {
      {"the default record", {{"KD Series", "First", true, false}, {"KD Fax", "Chosen", true, true}}, "Chosen"},
      {"the first installed", {{"KD Series", "Absent", false, false}, {"KD Fax", "Second", true, false}}, "Second"},
      {"none installed", {{"KD Series", "Absent", false, false}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPrinters(c.printers);
    quit = false;
    // Online checked but no address: nothing opens.
    page->CheckDlgButton(kFinishOnlineId, BST_CHECKED);
    click(page, kFinishEndId);
    pump();
    EXPECT_TRUE(quit);
    ASSERT_FALSE(calls("PrintPrnFile").empty());
    EXPECT_EQ(calls("PrintPrnFile").back().substr(0, 14 + std::string(c.printed).size()),
              "PrintPrnFile|" + std::string(c.printed) + "|");
    EXPECT_NE(calls("PrintPrnFile").back().find("page.prn"), std::string::npos);
  }
  EXPECT_EQ(qv::platform::shell::launches().size(), launchesBefore);
  EXPECT_EQ(calls("PrintPrnFile").size(), 3u);

  // Unchecked, nothing prints; a hidden page's End does nothing.
  page->CheckDlgButton(kFinishTestPrintId, BST_UNCHECKED);
  click(page, kFinishEndId);
  pump();
  EXPECT_EQ(calls("PrintPrnFile").size(), 3u);
  page->ShowWindow(SW_HIDE);
  quit = false;
  click(page, kFinishEndId);
  pump();
  EXPECT_FALSE(quit);
}

TEST_F(EndPages, OnlineOpensTheRegistrationAddressBeforeEnding) {
  qv::setup::testing::installBrowser(machine, QV_SETUP_FAKES);
  start();
  CFinishDlg* page = open<CFinishDlg>("FINISH.REG");
  ASSERT_NE(page, nullptr);
  // Quoted in the file, as "//" would start a comment; the browser takes it so.
  constexpr const char* kAddress = "\"http://register.example/kd\"";
  EXPECT_EQ(page->GetRegistrationAddress(), kAddress);
  page->CheckDlgButton(kFinishOnlineId, BST_CHECKED);
  page->CheckDlgButton(kFinishTestPrintId, BST_UNCHECKED);
  click(page, kFinishEndId);
  pump();
  EXPECT_TRUE(quit);
  ASSERT_FALSE(qv::platform::shell::launches().empty()) << log();
  EXPECT_EQ(qv::platform::shell::launches().back().file, qv::setup::testing::kBrowserPath);
  EXPECT_EQ(qv::platform::shell::launches().back().parameters, kAddress);
  EXPECT_TRUE(calls("PrintPrnFile").empty());
}

TEST_F(EndPages, TestPageAsksForTheConnectionThenPrintsOrGoesTheOtherWay) {
  start();
  setPrinters({{"KD Series", "Quorvin KD", true, true}});
  struct Case {
    const char* name;
    bool connected;
    bool checkBox;
    int choice;                  // -1: none
    std::vector<int> answers;    // the connection question's buttons
    bool plugInAtLastAnswer;
    bool prints;
    const char* next;
  };
  const Case cases[] = {
      {"No and unchecked: the failure alternative", true, false, 1, {}, false, false, "NORMAL.WELCOME"},
      {"no choice and unchecked", true, false, -1, {}, false, false, "NORMAL.WELCOME"},
      {"Yes, connected", true, false, 0, {}, false, true, "NORMAL.END"},
      {"checked, connected", true, true, 1, {}, false, true, "NORMAL.END"},
      {"disconnected: OK repeats, Cancel gives up", false, false, 0, {kMessageOkId, kMessageCancelId}, false, false,
       "NORMAL.WELCOME"},
      {"disconnected: OK once plugged in", false, true, -1, {kMessageOkId, kMessageOkId}, true, true, "NORMAL.END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setHelperResult("GetDevicePort", c.connected ? 1 : 0);
    CTestPageDlg* page = open<CTestPageDlg>("TEST_PAGE.ASK");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsCancelBlocked());
    EXPECT_TRUE(frame().closeBlocked());
    page->CheckDlgButton(kTestPageCheckId, c.checkBox ? BST_CHECKED : BST_UNCHECKED);
    page->CheckDlgButton(kTestPageYesId, c.choice == 0 ? BST_CHECKED : BST_UNCHECKED);
    page->CheckDlgButton(kTestPageNoId, c.choice == 1 ? BST_CHECKED : BST_UNCHECKED);
    answerer->texts.clear();
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const bool plugIn = c.plugInAtLastAnswer && i + 1 == c.answers.size();
      answerer->expect(c.answers[i], plugIn ? [] { PageTest::setHelperResult("GetDevicePort", 1); }
                                            : std::function<void()>{});
    }
    const size_t printedBefore = calls("PrintTestPage").size();
    const size_t diagnosedBefore = calls("Diagnosis").size();
    click(page, kTestPageNextId);
    pump();
    EXPECT_EQ(answerer->texts.size(), c.answers.size());
    EXPECT_EQ(calls("PrintTestPage").size() - printedBefore, c.prints ? 1u : 0u);
    EXPECT_EQ(calls("Diagnosis").size() - diagnosedBefore, c.prints ? 1u : 0u);
    if (c.prints) {
      EXPECT_EQ(calls("PrintTestPage").back().substr(0, 30), "PrintTestPage|Quorvin KD|Hello");
    }
    EXPECT_EQ(shownSection(), c.next);
  }
}

TEST_F(EndPages, TestPageWithoutRadiosAsksOnlyThroughItsBox) {
  start();
  setPrinters({{"KD Series", "Quorvin KD", true, true}});
  setHelperResult("GetDevicePort", 1);
  CTestPageDlg* page = open<CTestPageDlg>("TEST_PAGE.PLAIN");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetChoice(), -1);
  for (int id : {kTestPageYesId, kTestPageNoId}) EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, id)));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kTestPageCheckId)));
  // No failure alternative: the Next command itself, without printing.
  click(page, kTestPageNextId);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_TRUE(calls("PrintTestPage").empty());
}

TEST_F(EndPages, TestPageStartsWithItsConfiguredChoice) {
  start();
  CTestPageDlg* page = open<CTestPageDlg>("TEST_PAGE.ASK");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetChoice(), 1);
  EXPECT_EQ(page->IsDlgButtonChecked(kTestPageNoId), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(page->GetConnectMessage(), "Connect the printer.");
  EXPECT_EQ(page->GetTestPageType(), kTestPageStandard);
}


// A skinned page run modally: the clicks it is sent once it is shown.
class ModalPage : public CNormalDlg {
 public:
  ModalPage(CWnd* parent, std::vector<WPARAM> commands) : CNormalDlg(parent), commands_(std::move(commands)) {}
  BOOL OnInitDialog() override {
    const BOOL focus = CNormalDlg::OnInitDialog();
    for (WPARAM command : commands_) PostMessage(WM_COMMAND, command, 0);
    return focus;
  }

 private:
  std::vector<WPARAM> commands_;
};

// Run modally, a page ends on a click of 1004 or of its Next, OK and Back
// (0xEFFD to 0xEFFF) with IDOK, of its Cancel (0xEFFC) with IDCANCEL; a
// command that is not a click ends nothing.
TEST_F(PageTest, AModalPageEndsOnClicksOfItsModalIds) {
  start();
  struct Case {
    std::vector<WPARAM> commands;
    INT_PTR want;
  };
  const Case cases[] = {
      {{MAKEWPARAM(1004, 0)}, IDOK},
      {{MAKEWPARAM(0xEFFF, 0)}, IDOK},
      {{MAKEWPARAM(0xEFFE, 0)}, IDOK},
      {{MAKEWPARAM(0xEFFD, 0)}, IDOK},
      {{MAKEWPARAM(0xEFFC, 0)}, IDCANCEL},
      {{MAKEWPARAM(0xEFFF, EN_CHANGE), MAKEWPARAM(1004, 5), MAKEWPARAM(0xEFFC, 0)}, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.commands));
    ModalPage page(&frame(), c.commands);
    ASSERT_TRUE(page.LoadConfig("NORMAL.WELCOME"));
    EXPECT_EQ(page.DoModal(), c.want);
  }
}

}  // namespace end_pages_test
