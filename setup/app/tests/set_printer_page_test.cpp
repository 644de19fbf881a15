// The printer settings page and its grid in this process through the real
// frame: the rows of live controls, names checked as they are typed, the
// rows read back into the printer table on Next.
#include <memory>
#include <string>
#include <vector>

#include "engine/item.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/set_printer_dlg.h"
#include "platform/spooler.h"
#include "platform/dialogs.h"
#include "platform/machine/wide.h"

namespace set_printer_page_test {

using page_fixture::MachineSetup;
using page_fixture::PageTest;
using qv::platform::dialogs::ShownBox;
using Boxes = qv::platform::dialogs::ScriptedAnswers;

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

constexpr const char* kPages = R"(
[SET_PRINTER.MAIN]
BASE_ON = PAGE.BASE
CAPTION = Printers
FIXED_CTL_LIST = LIST.PRINTERS
FIXED_NEXT = NEXT.PRINTERS
FIXED_INSTALL_SERVER = CHECK.SERVER
STR_TOOLTIP_INSTALL_SERVER = Shares every printer
STR_WARNING_PRINTER_NAME = No ! , or \ in a printer name
STR_WARNING_SHARE_NAME = No , / or \ in a share name
STR_WARNING_SAME_PRINTER = That printer name is taken

[LIST.PRINTERS]
POSITION = 20,80
SIZE = 560,150
COLUMN_NAME_0 = Name
COLUMN_NAME_1 = Port
COLUMN_NAME_2 = Default
COLUMN_NAME_3 = Share

[NEXT.PRINTERS]
NAME = Next
POSITION = 380,284
SIZE = 80,24
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[CHECK.SERVER]
NAME = Install a printer as server
POSITION = 20,240
SIZE = 200,16
)";

constexpr const char* kSection = "SET_PRINTER.MAIN";
constexpr const char* kDriver = "Quorvin KD Series";

struct Printer {
  const char* name;
  const char* share;
  const char* port;
  bool isDefault;
};

class SetPrinterPage : public PageTest {
 protected:
  SetPrinterPage() : PageTest(MachineSetup{{u"LPT1:", u"USB001", u"COM1:", u"FILE:"}}) {}

  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kPages);
  }

  // The table holds these records, all of the printer item.
  static void setPrinters(const std::vector<Printer>& printers) {
    CMyPrinter& table = GetMyPrinter();
    table.ClearPrinterData();
    for (const Printer& p : printers) {
      PRINTER_DATA r;
      r.driverName = kDriver;
      r.printerName = p.name;
      r.shareName = p.share;
      r.port = p.port;
      r.defaultPrinter = p.isDefault;
      r.itemIndex = 0;
      r.installed = 1;
      ASSERT_TRUE(table.AddPrinterData(&r));
    }
  }
  static PRINTER_DATA record(int n) {
    PRINTER_DATA r;
    GetMyPrinter().GetPrinterData(n, &r);
    return r;
  }
  static void addSystemPrinter(const char16_t* name, const char16_t* driver) {
    qv::platform::spooler::PrinterSpec spec;
    spec.name = name;
    spec.port = u"LPT1:";
    spec.driver = driver;
    ASSERT_TRUE(qv::platform::spooler::addPrinter(spec));
  }

  CSetPrinterDlg* openPage() { return open<CSetPrinterDlg>(kSection); }

  // Types the text into the control one character at a time, as a person.
  static void type(CWnd* control, const std::string& text) {
    for (char c : text) control->SendMessage(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)));
  }
  // Answers `count` boxes with OK; any further box fails the test.
  static std::unique_ptr<Boxes> answerWarnings(size_t count) {
    return std::make_unique<Boxes>(std::vector<INT>(count, IDOK),
                                   [](const ShownBox& b) { ADD_FAILURE() << "unexpected box " << narrow(b.text); });
  }
  static std::vector<std::string> texts(const Boxes& boxes) {
    std::vector<std::string> t;
    for (const ShownBox& b : boxes.shown()) {
      EXPECT_EQ(b.type & MB_ICONMASK, MB_ICONWARNING);
      t.push_back(narrow(b.text));
    }
    return t;
  }
  static std::vector<std::string> comboItems(CWnd* combo) {
    std::vector<std::string> items;
    const int n = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      std::string text(static_cast<size_t>(combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i))), '\0');
      combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      items.push_back(std::move(text));
    }
    return items;
  }
  static bool checked(CWnd* button) { return button->SendMessage(BM_GETCHECK) == BST_CHECKED; }

};

TEST_F(SetPrinterPage, EveryRecordGetsARowOfLiveControls) {
  start();
  setPrinters({{"Office", "OFFICE", "USB001", false}, {"Lab", "", "NUL:", true}});
  CSetPrinterDlg* page = openPage();
  ASSERT_NE(page, nullptr);
  CMySetPrinterCtl& grid = page->Grid();
  ASSERT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.SendMessage(LVM_GETITEMCOUNT), 2);
  EXPECT_EQ(grid.NameEdit(0)->GetWindowText(), "Office");
  EXPECT_EQ(grid.NameEdit(1)->GetWindowText(), "Lab");
  EXPECT_EQ(grid.NameEdit(1)->GetDlgCtrlID(), kNameEditBase + 1);
  // Serial ports are never offered; the lists are sorted; a port that is
  // not listed selects the first.
  EXPECT_EQ(comboItems(grid.PortList(0)), (std::vector<std::string>{"FILE:", "LPT1:", "USB001"}));
  EXPECT_EQ(grid.PortList(0)->SendMessage(CB_GETCURSEL), 2);
  EXPECT_EQ(grid.PortList(1)->SendMessage(CB_GETCURSEL), 0);
  // The later default takes the radio from the first row.
  EXPECT_FALSE(checked(grid.DefaultRadio(0)));
  EXPECT_TRUE(checked(grid.DefaultRadio(1)));
  // Only a record with a share name may be shared; every share edit starts closed.
  EXPECT_TRUE(grid.ShareCheck(0)->IsWindowEnabled());
  EXPECT_FALSE(grid.ShareCheck(1)->IsWindowEnabled());
  EXPECT_FALSE(grid.ShareEdit(0)->IsWindowEnabled());
  EXPECT_EQ(grid.ShareEdit(0)->GetWindowText(), "OFFICE");
  EXPECT_TRUE(page->GetDlgItem(kInstallServerId)->IsWindowEnabled());

  // Painting lays the controls over their cells; a cell too narrow hides them.
  grid.UpdateWindow();
  RECT cell{};
  cell.top = CMySetPrinterCtl::kPortColumn;
  ASSERT_TRUE(grid.SendMessage(LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
  RECT port{};
  grid.PortList(1)->GetWindowRect(&port);
  grid.ScreenToClient(&port);
  EXPECT_EQ(port.left, cell.left);
  EXPECT_EQ(port.top, cell.top);
  EXPECT_TRUE(grid.DefaultRadio(1)->IsWindowVisible());
  grid.SendMessage(LVM_SETCOLUMNWIDTH, CMySetPrinterCtl::kDefaultColumn, MAKELPARAM(4, 0));
  grid.UpdateWindow();
  EXPECT_FALSE(grid.DefaultRadio(1)->IsWindowVisible());
  EXPECT_TRUE(grid.PortList(1)->IsWindowVisible());

  // The radios are one group across the rows.
  grid.DefaultRadio(0)->SendMessage(BM_CLICK);
  EXPECT_TRUE(checked(grid.DefaultRadio(0)));
  EXPECT_FALSE(checked(grid.DefaultRadio(1)));
  // The columns carry the configured titles.
  char title[32] = {};
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT;
  column.pszText = title;
  column.cchTextMax = sizeof title;
  ASSERT_TRUE(grid.SendMessage(LVM_GETCOLUMNA, CMySetPrinterCtl::kShareColumn, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(title, "Share");

  // The share box opens its edit.
  grid.ShareCheck(0)->SendMessage(BM_CLICK);
  EXPECT_TRUE(grid.ShareEdit(0)->IsWindowEnabled());
  EXPECT_TRUE(grid.ShareEdit(0)->GetStyle() & WS_BORDER);
  grid.ShareCheck(0)->SendMessage(BM_CLICK);
  EXPECT_FALSE(grid.ShareEdit(0)->IsWindowEnabled());
}

TEST_F(SetPrinterPage, AnEmptyFirstRecordShowsAnEmptyGrid) {
  start();
  setPrinters({{"", "SHARE", "LPT1:", true}, {"Lab", "LAB", "LPT1:", false}});
  CSetPrinterDlg* page = openPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Grid().GetRowCount(), 0);
  EXPECT_EQ(page->Grid().SendMessage(LVM_GETITEMCOUNT), 0);
  EXPECT_FALSE(page->GetDlgItem(kInstallServerId)->IsWindowEnabled());
  click(page, kSetPrinterNextId);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
}

TEST_F(SetPrinterPage, TypedNamesLoseWhatInstallersAndSharesRefuse) {
  start();
  setPrinters({{"Office", "OFFICE", "LPT1:", true}});
  CSetPrinterDlg* page = openPage();
  ASSERT_NE(page, nullptr);
  CMySetPrinterCtl& grid = page->Grid();
  struct Case {
    bool share;
    const char* typed;
    const char* after;
    size_t warned;
  };
  const Case cases[] = {
      {false, "A", "OfficeA", 0},
      {false, "\\", "OfficeA", 1},
      {false, "!", "OfficeA", 1},
      {false, ",", "OfficeA", 1},
      // A double quote would end the name's piece of the installer's arguments.
      {false, "\"", "OfficeA", 1},
      {true, "/x", "OFFICEX", 1},
      {true, "\\", "OFFICEX", 1},
      {true, "\"", "OFFICEX", 1},
      // '!' is fine in a share name, '/' in a printer name.
      {true, "!", "OFFICEX!", 0},
      {false, "/", "OfficeA/", 0},
  };
  grid.ShareCheck(0)->SendMessage(BM_CLICK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto boxes = answerWarnings(c.warned);
    CWnd* edit = c.share ? grid.ShareEdit(0) : grid.NameEdit(0);
    type(edit, c.typed);
    pump();
    EXPECT_EQ(edit->GetWindowText(), c.after);
    const auto warnings = texts(*boxes);
    ASSERT_EQ(warnings.size(), c.warned);
    if (c.warned) {
      EXPECT_EQ(warnings[0], c.share ? "No , / or \\ in a share name" : "No ! , or \\ in a printer name");
    }
  }
}

TEST_F(SetPrinterPage, NameLengthFollowsTheSystemFamily) {
  struct Case {
    bool family9x;
    size_t kept;
  };
  qv::platform::system::OsProfile win98;
  win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
  win98.major = 4;
  win98.minor = 10;
  start();
  setPrinters({{"Office", "OFFICE", "LPT1:", true}});
  for (const Case c : {Case{false, kNameChars}, Case{true, kNameCharsFamily9x}}) {
    SCOPED_TRACE(c.family9x);
    if (c.family9x) qv::platform::system::setOsProfile(win98);
    else qv::platform::system::resetOsProfile();
    CSetPrinterDlg* page = openPage();
    ASSERT_NE(page, nullptr);
    CMySetPrinterCtl& grid = page->Grid();
    grid.NameEdit(0)->SetWindowText(std::string(300, 'N').c_str());
    EXPECT_EQ(grid.NameEdit(0)->GetWindowText().size(), c.kept);
    grid.ShareEdit(0)->SetWindowText("ABCDEFGHIJ");
    EXPECT_EQ(grid.ShareEdit(0)->GetWindowText(), "ABCDEFGH");
    // The 9x family shares nothing from here.
    EXPECT_EQ(grid.ShareCheck(0)->IsWindowEnabled() != FALSE, !c.family9x);
    EXPECT_EQ(page->GetDlgItem(kInstallServerId)->IsWindowEnabled() != FALSE, !c.family9x);
  }
}

TEST_F(SetPrinterPage, SharingEveryPrinterMakesTheShareNamesUniqueAndNextWritesThem) {
  start();
  setPrinters({{"One", "PRINTER", "LPT1:", true},
               {"Two", "PRINTER", "LPT1:", false},
               {"Three", "PRINTER", "USB001", false},
               {"Four", "ABCDEFGH", "LPT1:", false},
               {"Five", "abcdefgh", "LPT1:", false}});
  CSetPrinterDlg* page = openPage();
  ASSERT_NE(page, nullptr);
  CMySetPrinterCtl& grid = page->Grid();
  page->CheckDlgButton(kInstallServerId, BST_CHECKED);
  click(page, kInstallServerId);
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    EXPECT_TRUE(checked(grid.ShareCheck(r)));
    EXPECT_FALSE(grid.ShareCheck(r)->IsWindowEnabled());
    EXPECT_TRUE(grid.ShareEdit(r)->IsWindowEnabled());
  }
  // Row three moves to LPT1:, row two becomes the default, row one is renamed.
  grid.PortList(2)->SendMessage(CB_SETCURSEL, 1);
  grid.DefaultRadio(0)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
  grid.DefaultRadio(1)->SendMessage(BM_SETCHECK, BST_CHECKED);
  grid.NameEdit(0)->SetWindowText("  First\t");
  const std::string itemKey = GetInstallingKey() + "\\Items\\" + GetItems().GetItem(0)->sectionName;
  CRegistry::DeleteKey(itemKey.c_str(), false, HKEY_LOCAL_MACHINE);

  click(page, kSetPrinterNextId);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
  const char* shares[] = {"PRINTER", "PRINTER1", "PRINTER2", "ABCDEFGH", "ABCDEFG1"};
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(grid.ShareEdit(r)->GetWindowText(), shares[r]);
    const PRINTER_DATA rec = record(r);
    EXPECT_EQ(rec.shareName, shares[r]);
    EXPECT_EQ(rec.share, 1);
    EXPECT_EQ(rec.defaultPrinter, r == 1 ? 1 : 0);
  }
  EXPECT_EQ(record(0).printerName, "First");
  EXPECT_EQ(record(2).port, "LPT1:");
  EXPECT_EQ(record(2).setPort, 1);
  EXPECT_EQ(record(0).setPort, 0);
  DWORD share = 0;
  EXPECT_EQ(CRegistry::GetValue(itemKey.c_str(), "Share", &share, HKEY_LOCAL_MACHINE), 0u);
  EXPECT_EQ(share, 1u);

  // Cleared again, the box takes the marks away.
  page->CheckDlgButton(kInstallServerId, BST_UNCHECKED);
  click(page, kInstallServerId);
  EXPECT_FALSE(checked(grid.ShareCheck(0)));
  EXPECT_TRUE(grid.ShareCheck(0)->IsWindowEnabled());
  EXPECT_FALSE(grid.ShareEdit(0)->IsWindowEnabled());
}

TEST_F(SetPrinterPage, NextRefusesTakenPrinterNames) {
  addSystemPrinter(u"Accounts", u"Other Driver");
  addSystemPrinter(u"Office", u"Quorvin KD Series");
  start();
  setPrinters({{"Office", "", "LPT1:", true}, {"Lab", "", "LPT1:", false}});
  struct Case {
    const char* first;
    const char* second;
    bool accepted;
  };
  const Case cases[] = {
      // Two rows named alike, in any case: every row is refused.
      {"Office", "OFFICE", false},
      // Another printer of the system.
      {"Office", "accounts", false},
      // The row's own printer keeps its name.
      {"Office", "Lab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "/" + c.second);
    CSetPrinterDlg* page = openPage();
    ASSERT_NE(page, nullptr);
    CMySetPrinterCtl& grid = page->Grid();
    grid.NameEdit(0)->SetWindowText(c.first);
    grid.NameEdit(1)->SetWindowText(c.second);
    PRINTER_DATA row;
    EXPECT_EQ(grid.GetRow(1, "Lab", &row), c.accepted);
    auto boxes = answerWarnings(c.accepted ? 0 : 1);
    click(page, kSetPrinterNextId);
    pump();
    const auto warnings = texts(*boxes);
    if (c.accepted) {
      EXPECT_EQ(shownSection(), "NORMAL.END");
      EXPECT_EQ(record(1).printerName, "Lab");
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{"That printer name is taken"});
      EXPECT_EQ(shownSection(), kSection);
      EXPECT_EQ(record(1).printerName, "Lab");
    }
  }
}

// The port list holds 16 KB: ports past it are left out whole, never cut.
TEST_F(SetPrinterPage, PortsBeyondTheListAreLeftOutWhole) {
  std::vector<std::string> added;
  for (int i = 0; i < 100; ++i) {
    std::string name = "IP_" + std::string(200, static_cast<char>('A' + i % 26)) + "_" + std::to_string(100 + i);
    ASSERT_TRUE(qv::platform::spooler::addPort(qv::platform::utf8ToUtf16(name)));
    added.push_back(name);
  }
  start();
  setPrinters({{"Office", "", "LPT1:", true}});
  CSetPrinterDlg* page = openPage();
  ASSERT_NE(page, nullptr);
  const std::vector<std::string>& ports = page->Grid().GetPortNames();
  size_t bytes = 1;
  for (const std::string& p : ports) bytes += p.size() + 1;
  EXPECT_LE(bytes, kPrinterListBytes);
  // The base ports come first, then as many whole long ones as fit.
  ASSERT_GT(ports.size(), 3u);
  EXPECT_LT(ports.size(), 3u + added.size());
  for (size_t i = 3; i < ports.size(); ++i) EXPECT_EQ(ports[i], added[i - 3]);
  EXPECT_EQ(comboItems(page->Grid().PortList(0)).size(), ports.size());
}

}  // namespace set_printer_page_test
