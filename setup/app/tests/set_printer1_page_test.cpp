// The printer name page in this process through the real frame: the
// installed printer renamed at once, the default choice shown only beside
// other printers, and the default set as chosen.
#include <memory>
#include <string>
#include <vector>

#include "engine/my_printer.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/set_printer1_dlg.h"
#include "platform/dialogs.h"
#include "platform/machine/wide.h"
#include "platform/spooler.h"

namespace set_printer1_page_test {

using page_fixture::PageTest;
using Boxes = qv::platform::dialogs::ScriptedAnswers;

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

constexpr const char* kPages = R"(
[SET_PRINTER1.MAIN]
BASE_ON = PAGE.BASE
CAPTION = Printer name
FIXED_EDIT_SETDEFAULT = EDIT.NAME
FIXED_STATIC_SETDEFAULT = STATIC.ASK
FIXED_RADIO_0 = RADIO.YES
FIXED_RADIO_1 = RADIO.NO
FIXED_NEXT = NEXT.NAME
FIXED_MSG_PRINTERNAME = No ! , or \ in a printer name
FIXED_MSG_SAMEPRINTER = That printer name is taken

[SET_PRINTER1.KEEP]
BASE_ON = SET_PRINTER1.MAIN
FIXED_RADIO_0 = RADIO.YES_KEEP

[EDIT.NAME]
POSITION = 40,100
SIZE = 300,20

[STATIC.ASK]
NAME = Make it the default printer?
POSITION = 40,130
SIZE = 300,16
BACK_COLOR = 0x00FFFF

[RADIO.YES]
NAME = Yes
POSITION = 60,150
SIZE = 100,16

[RADIO.YES_KEEP]
BASE_ON = RADIO.YES
NAME = Yes
POSITION = 60,150
SIZE = 100,16
RADIO_INIT = 1

[RADIO.NO]
NAME = No
POSITION = 60,170
SIZE = 100,16

[NEXT.NAME]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
)";

constexpr const char* kDriver = "Quorvin KD Series";

class SetPrinter1Page : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kPages);
    namespace sp = qv::platform::spooler;
    sp::PrinterSpec p;
    p.name = p.driver = qv::platform::utf8ToUtf16(kDriver);
    p.port = u"LPT1:";
    ASSERT_TRUE(sp::addPrinter(p));
  }

  // The installer made the printer under its driver's name.
  static void setInstalledPrinter() {
    CMyPrinter& table = GetMyPrinter();
    table.ClearPrinterData();
    PRINTER_DATA r;
    r.driverName = r.printerName = kDriver;
    r.defaultPrinter = r.installed = 1;
    r.itemIndex = 0;
    ASSERT_TRUE(table.AddPrinterData(&r));
  }
  static std::string defaultPrinter() {
    char name[260] = {};
    DWORD chars = sizeof name;
    return GetDefaultPrinterA(name, &chars) ? name : "";
  }
  static bool printerExists(const char* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(name), &printer, nullptr)) return false;
    ClosePrinter(printer);
    return true;
  }
  static std::unique_ptr<Boxes> answer(size_t count) {
    return std::make_unique<Boxes>(std::vector<INT>(count, IDOK), [](const qv::platform::dialogs::ShownBox& b) {
      ADD_FAILURE() << "unexpected box " << narrow(b.text);
    });
  }
  static std::vector<std::string> texts(const Boxes& boxes) {
    std::vector<std::string> t;
    for (const auto& b : boxes.shown()) t.push_back(narrow(b.text));
    return t;
  }
  static void type(CWnd* edit, const std::string& text) {
    for (char c : text) edit->SendMessage(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)));
  }
};

TEST_F(SetPrinter1Page, TheOnlyPrinterIsRenamedAndBecomesTheDefaultWithoutBeingAsked) {
  start();
  setInstalledPrinter();
  auto* page = open<CSetPrinter1Dlg>("SET_PRINTER1.MAIN");
  ASSERT_NE(page, nullptr);
  CWnd* edit = page->GetDlgItem(kPrinterNameEditId);
  EXPECT_EQ(edit->GetWindowText(), kDriver);
  for (int id : {kSetDefaultStaticId, kMakeDefaultYesId, kMakeDefaultNoId}) EXPECT_FALSE(page->GetDlgItem(id)->IsWindowVisible());
  EXPECT_EQ(page->GetChoice(), 0);

  // One warning for a name of forbidden characters, a double quote among them.
  edit->SetWindowText("");
  {
    auto boxes = answer(1);
    edit->SetWindowText("My, \"KD\"!\\");
    pump();
    EXPECT_EQ(texts(*boxes), std::vector<std::string>{"No ! , or \\ in a printer name"});
    EXPECT_EQ(edit->GetWindowText(), "My KD");
  }
  {
    auto boxes = answer(0);
    type(edit, " 2");
    EXPECT_EQ(edit->GetWindowText(), "My KD 2");
  }
  edit->SetWindowText(std::string(300, 'x').c_str());
  EXPECT_EQ(edit->GetWindowText().size(), static_cast<size_t>(kPageNameChars));
  edit->SetWindowText("My KD");
  click(page, kSetPrinter1NextId);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_TRUE(printerExists("My KD"));
  EXPECT_FALSE(printerExists(kDriver));
  EXPECT_EQ(defaultPrinter(), "My KD");
  PRINTER_DATA r;
  GetMyPrinter().GetPrinterData(0, &r);
  EXPECT_EQ(r.printerName, "My KD");
}

TEST_F(SetPrinter1Page, BesideAnotherPrinterItsNameIsRefusedAndTheOldDefaultCanStay) {
  qv::setup::testing::addOtherPrinter(machine);
  ASSERT_TRUE(SetDefaultPrinterA(qv::setup::testing::kOtherPrinter));
  start();
  setInstalledPrinter();
  ASSERT_EQ(GetMyPrinter().GetSavedDefaultPrinter(), qv::setup::testing::kOtherPrinter);
  ASSERT_TRUE(SetDefaultPrinterA(kDriver));
  auto* page = open<CSetPrinter1Dlg>("SET_PRINTER1.KEEP");
  ASSERT_NE(page, nullptr);
  for (int id : {kSetDefaultStaticId, kMakeDefaultYesId, kMakeDefaultNoId}) EXPECT_TRUE(page->GetDlgItem(id)->IsWindowVisible());
  // RADIO_INIT chose "No".
  EXPECT_EQ(page->GetChoice(), 1);
  EXPECT_EQ(page->IsDlgButtonChecked(kMakeDefaultNoId), BST_CHECKED);
  CWnd* edit = page->GetDlgItem(kPrinterNameEditId);
  {
    auto boxes = answer(1);
    edit->SetWindowText("OFFICE laser");
    click(page, kSetPrinter1NextId);
    pump();
    EXPECT_EQ(texts(*boxes), std::vector<std::string>{"That printer name is taken"});
    EXPECT_EQ(shownSection(), "SET_PRINTER1.KEEP");
    EXPECT_TRUE(printerExists(kDriver));
  }
  // The own name in another case is no conflict; the old default comes back.
  edit->SetWindowText("QUORVIN KD SERIES");
  click(page, kSetPrinter1NextId);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_TRUE(printerExists(kDriver));
  EXPECT_EQ(defaultPrinter(), qv::setup::testing::kOtherPrinter);
}

}  // namespace set_printer1_page_test
