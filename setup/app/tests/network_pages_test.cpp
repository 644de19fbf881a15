// The network pages in this process through the real frame, over the
// set-IP and network-manager stand-ins (three printers on the network: one
// that matches the driver, one whose description lacks an identifier, one
// without MAC): what the searches list, what Next makes of a choice, the
// typed address and the printer address page's fields.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/install_state.h"
#include "engine/my_network.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/add_tcpip_port_dlg.h"
#include "pages/select_net_printer1_dlg.h"
#include "pages/select_net_printer_dlg.h"
#include "pages/set_ip_dlg.h"
#include "platform/dialogs.h"
#include "platform/commctrl.h"
#include "platform/machine/dialog_host.h"
#include "platform/shell_browse.h"
#include "platform/testing/switches.h"
#include "wizard.h"

namespace network_pages_test {

using page_fixture::PageTest;

constexpr const char* kPages = R"(
[SELECT_NET_PRINTER.SEARCH]
BASE_ON = PAGE.BASE
CAPTION = Network printers
FIXED_CTL_LIST = LIST.NET
FIXED_UPDATE = UPDATE.NET
FIXED_NEXT = NEXT.NET
SEARCH_DLG = SEARCH_AVI.WAIT

[SELECT_NET_PRINTER.PLAIN]
BASE_ON = PAGE.BASE
FIXED_CTL_LIST = LIST.NET
FIXED_UPDATE = UPDATE.NET
FIXED_NEXT = NEXT.NET

[SELECT_NET_PRINTER1.PORT]
BASE_ON = PAGE.BASE
CAPTION = Network port
FIXED_RADIO_TCPIP = RADIO.TCPIP
FIXED_RADIO_UNC = RADIO.UNC
FIXED_RADIO_ADDPORT = RADIO.ADD
FIXED_NEXT = NEXT.NET
FIXED_UPDATE = UPDATE.NET
FIXED_BTN_SETIP = BUTTON.SETIP
FIXED_BTN_UNCBROWSE = BUTTON.BROWSE
FIXED_STATIC_SELECTPORT = STATIC.A
FIXED_STATIC_UNC = STATIC.B
FIXED_STATIC_UNC_DESC = STATIC.C
FIXED_EDIT_UNCNAME = EDIT.UNC
FIXED_STATIC_INSERT_IP = STATIC.D
FIXED_EDIT_IP = EDIT.IP
FIXED_EDIT_PORTNAME = EDIT.PORT
FIXED_CTL_LIST = LIST.NET
SEARCH_DLG = SEARCH_AVI.WAIT

[SET_IP.ADDRESS]
BASE_ON = PAGE.BASE
CAPTION = Printer address
FIXED_CTL_LIST = LIST.SETIP
FIXED_UPDATE = UPDATE.NET
FIXED_EDIT_MACADDR = EDIT.MAC
FIXED_IPADDRESS = EDIT.IP
FIXED_SUBNET = EDIT.MASK
FIXED_GATEWAY = EDIT.GATEWAY
FIXED_BTN_SETIP = BUTTON.CONFIGURE
FIXED_NEXT = NEXT.NET
SEARCH_DLG = SEARCH_AVI.WAIT
FIXED_SETIP_CONFIRM_MSG = Set %s mask %s gateway %s?

[ADD_TCPIP_PORT.NEW]
BASE_ON = PAGE.BASE
CAPTION = New port
FIXED_NEXT = NEXT.NET
FIXED_EDIT_IP = EDIT.IP
FIXED_EDIT_PORTNAME = EDIT.PORT

[SEARCH_AVI.WAIT]
CAPTION = Searching

[LIST.NET]
POSITION = 20,80
SIZE = 420,150
COLUMN_NAME_0 = Printer
COLUMN_NAME_1 = Address

[LIST.SETIP]
POSITION = 20,80
SIZE = 420,100
COLUMN_NAME_0 = Printer
COLUMN_NAME_1 = Address
COLUMN_NAME_2 = MAC

[UPDATE.NET]
NAME = Update
POSITION = 20,284

[NEXT.NET]
NAME = Next
POSITION = 380,284
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
CMD_PARAM2 = NORMAL.WELCOME

[BUTTON.SETIP]
NAME = Set IP
POSITION = 100,284
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = SET_IP.ADDRESS

[BUTTON.CONFIGURE]
NAME = Set Configure
POSITION = 200,284

[RADIO.TCPIP]
NAME = TCP/IP or Local Port
[RADIO.UNC]
NAME = Shared Printer Port
[RADIO.ADD]
NAME = Add New TCP/IP Printer Port
[BUTTON.BROWSE]
NAME = ...
[STATIC.A]
NAME = Select a port
[STATIC.B]
NAME = Shared printer
[STATIC.C]
NAME = Browse the network
[STATIC.D]
NAME = Printer address
[EDIT.UNC]
POSITION = 20,100
[EDIT.IP]
POSITION = 100,200
[EDIT.PORT]
POSITION = 100,220
[EDIT.MAC]
POSITION = 100,190
[EDIT.MASK]
POSITION = 100,210
[EDIT.GATEWAY]
POSITION = 100,230
)";

constexpr char kProgramName[] = "Quorvin Printer Installer Program";

page_fixture::MachineSetup withSetIp() {
  page_fixture::MachineSetup setup;
  setup.fakes.push_back("Setip");
  return setup;
}

class NetworkPages : public PageTest {
 protected:
  NetworkPages() : PageTest(withSetIp()) {}

  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kPages);
  }

  template <typename Page>
  Page* openAndSearch(const char* section) {
    Page* page = open<Page>(section);
    EXPECT_NE(page, nullptr) << section;
    if (page) handleUntil([&] { return !page->IsSearching(); });
    pump();
    return page;
  }
  static std::vector<std::pair<std::string, std::string>> rows(CMyListCtrl& list) {
    std::vector<std::pair<std::string, std::string>> r;
    for (int i = 0; i < list.GetItemCount(); ++i) r.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
    return r;
  }
  // A click on the row's label as a person makes it.
  static void clickRow(CMyListCtrl& list, int row) {
    RECT r{};
    ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_LABEL));
    POINT screen{r.left + 4, r.top + 2};
    ::ClientToScreen(list.m_hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 4), static_cast<WORD>(r.top + 2));
    ::SendMessageA(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, at);
  }
  static bool enabled(CSkinDlg* page, int id) { return ::IsWindowEnabled(::GetDlgItem(page->m_hWnd, id)) != FALSE; }
  static std::string textOf(CSkinDlg* page, int id) {
    char text[260] = {};
    ::GetDlgItemTextA(page->m_hWnd, id, text, sizeof text);
    return text;
  }
  // A mode of the port page chosen by its radio button.
  static void chooseMode(CSkinDlg* page, int radio) {
    ::CheckRadioButton(page->m_hWnd, kPortTcpIpRadioId, kPortAddRadioId, radio);
    click(page, radio);
  }
  // Characters typed into a control as a person types them.
  static void type(CSkinDlg* page, int id, const std::string& text) {
    HWND control = ::GetDlgItem(page->m_hWnd, id);
    for (char c : text) ::SendMessageA(control, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
  }
  // An address control emptied and typed into again.
  static void retypeAddress(CSkinDlg* page, int id, const std::string& text) {
    ::SendDlgItemMessageA(page->m_hWnd, id, IPM_CLEARADDRESS, 0, 0);
    type(page, id, text);
  }
  static std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
  static std::string netPort(int n) {
    char name[260] = {};
    CRegistry::GetValue((GetInstallingKey() + "\\Port").c_str(), ("NetPort_" + std::to_string(n)).c_str(), name,
                        HKEY_LOCAL_MACHINE, sizeof name);
    return name;
  }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(NetworkPages, TheSearchListsMatchingPrintersAndNextMakesTheCheckedOnesPort) {
  start();
  auto* page = openAndSearch<CSelectNetPrinterDlg>("SELECT_NET_PRINTER.SEARCH");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->SearchWindow(), nullptr) << "the searching window was made from its section";
  EXPECT_FALSE(page->SearchWindow()->IsWindowVisible()) << "and hidden at the end";
  EXPECT_TRUE(page->IsWindowEnabled());
  EXPECT_EQ(rows(page->List()), (Rows{{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}}))
      << "the printer whose description lacks an identifier never appears";
  EXPECT_FALSE(enabled(page, kNetNextId));

  clickRow(page->List(), 0);
  EXPECT_EQ(page->GetSelectedEntry(), 0);
  EXPECT_TRUE(enabled(page, kNetNextId));
  clickRow(page->List(), 0);
  EXPECT_EQ(page->GetSelectedEntry(), -1) << "unchecked again: no choice";
  EXPECT_FALSE(enabled(page, kNetNextId));
  clickRow(page->List(), 0);
  click(page, kNetNextId);
  waitUntilLeft("SELECT_NET_PRINTER.SEARCH");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(GetInstallState().GetPort(), "IP_192.0.2.10");
}

TEST_F(NetworkPages, AnEmptySearchLeavesTheListAndNextWithoutACheckPostsWithoutAPort) {
  start();
  auto* page = openAndSearch<CSelectNetPrinterDlg>("SELECT_NET_PRINTER.SEARCH");
  ASSERT_NE(page, nullptr);
  const Rows before = rows(page->List());
  ASSERT_EQ(before.size(), 2u);
  setHelperResult("GetNetPrinter.Count", 0);
  click(page, kNetUpdateId);
  handleUntil([&] { return !page->IsSearching(); });
  EXPECT_EQ(rows(page->List()), before);
  EXPECT_TRUE(page->IsWindowEnabled());

  const std::string port = GetInstallState().GetPort();
  click(page, kNetNextId);
  waitUntilLeft("SELECT_NET_PRINTER.SEARCH");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(GetInstallState().GetPort(), port);
  EXPECT_EQ(netPort(0), "");
}

TEST_F(NetworkPages, WithoutASearchingWindowTheSearchRunsOnThePagesThread) {
  start();
  const size_t cursors = qv::platform::cursor::waitCursorsShown();
  show("SELECT_NET_PRINTER.PLAIN");
  auto* page = dynamic_cast<CSelectNetPrinterDlg*>(frame().GetCurrentDialog());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsSearching()) << "no thread was started";
  EXPECT_EQ(count(journal(), "GetNetPrinter|"), 2u) << "the search ended before the page was shown";
  EXPECT_GT(qv::platform::cursor::waitCursorsShown(), cursors);
  EXPECT_EQ(page->SearchWindow(), nullptr);
  EXPECT_TRUE(page->IsWindowEnabled());
  EXPECT_EQ(rows(page->List()).size(), 0u);
  pump();
  EXPECT_EQ(rows(page->List()).size(), 2u) << "the end came through the queue";
}

// The application goes while the page's search runs: the search is joined
// before the page and the network record go, so it ends whole.
TEST_F(NetworkPages, ASearchRunningAtExitIsJoined) {
  start();
  auto* page = open<CSelectNetPrinterDlg>("SELECT_NET_PRINTER.SEARCH");
  ASSERT_NE(page, nullptr);
  app->ExitInstance();
  exited = true;
  const std::string text = log();
  const size_t searched = text.rfind("Num Of Local Printer");
  ASSERT_NE(searched, std::string::npos) << text;
}

TEST_F(NetworkPages, ThePortPageOffersTheFallbackRowUnlessNoLocal) {
  start();
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page->List()),
            (Rows{{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}, {kProgramName, "FILE:"}}))
      << "printers but no local port: the fallback row after them";
  EXPECT_TRUE(enabled(page, kPortSetIpId));
  EXPECT_EQ(page->GetMode(), kModeSearch);
  EXPECT_FALSE(enabled(page, kPortNextId));

  // The fallback row moves on with the port set at activation.
  const std::string port = GetInstallState().GetPort();
  clickRow(page->List(), 2);
  EXPECT_TRUE(enabled(page, kPortNextId));
  click(page, kPortNextId);
  waitUntilLeft("SELECT_NET_PRINTER1.PORT");
  EXPECT_EQ(shownSection(), "NORMAL.WELCOME") << "a row without an entry takes the second parameter";
  EXPECT_EQ(GetInstallState().GetPort(), port);

  page->Activate("x,no_local");
  pump();
  EXPECT_TRUE(page->IsNoLocal());
  EXPECT_EQ(rows(page->List()), (Rows{{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}}))
      << "the earlier result shown again, without local rows";
}

TEST_F(NetworkPages, ALocalPortTakesTheFallbackRowsPlaceAndNoLocalHidesIt) {
  setHelperResult("GetDevicePort", 1);
  start();
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page->List()), (Rows{{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}, {"Quorvin KD Series", "USB001"}}))
      << "the local port after the printers, no fallback row";
  EXPECT_TRUE(enabled(page, kPortSetIpId));

  page->Activate("NO_LOCAL");
  pump();
  EXPECT_EQ(rows(page->List()), (Rows{{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}}));
}

TEST_F(NetworkPages, ATypedAddressNamesItsPortUnlessTheUserNamedIt) {
  start();
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  chooseMode(page, kPortAddRadioId);
  ASSERT_EQ(page->GetMode(), kModeAddress);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kPortAddressId)));
  EXPECT_FALSE(::IsWindowVisible(page->List().m_hWnd));
  EXPECT_FALSE(enabled(page, kPortNextId));

  struct Case {
    const char* typed;
    const char* portBefore;
    const char* address;
    const char* portAfter;
    bool next;
  };
  const Case cases[] = {
      {"192.0.2.10", "", "192.0.2.10", "IP_192.0.2.10", true},
      {"192.0.2.11", "Office", "192.0.2.11", "Office", true},
      {"192.0.2.12", "IP_old", "192.0.2.12", "IP_192.0.2.12", true},
      {"0.0.2.10", "", "0.0.2.10", "IP_0.0.2.10", false},
      {"192.0.2", "", "192.0.2.0", "IP_192.0.2.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ::SetDlgItemTextA(page->m_hWnd, kPortNameId, c.portBefore);
    retypeAddress(page, kPortAddressId, c.typed);
    EXPECT_EQ(page->GetTypedAddress(), c.address);
    EXPECT_EQ(textOf(page, kPortNameId), c.portAfter);
    EXPECT_EQ(enabled(page, kPortNextId), c.next);
  }
}

// Next in the typed-address mode: a printer of the driver gets its port
// unasked; one of another model only after the question, and without a
// question when the configured text is empty.
struct TypedCase {
  const char* name;
  const char* typed;
  const char* portName;
  bool question;  // FIXED_PRINT_NOT_MACHED configured
  std::vector<INT> answers;
  const char* port;  // made; nullptr: nothing made, the page stays
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedAddressNext : public NetworkPages, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAddressNext, MakesThePortAsTheMatchAndTheAnswerSay) {
  const TypedCase& c = GetParam();
  constexpr char kQuestion[] = "FIXED_PRINT_NOT_MACHED = The printer at %s is not a KD Series printer. Use it anyway?";
  if (!c.question) editConfigure(kQuestion, "FIXED_PRINT_NOT_MACHED =");
  start();
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  const std::string defaultPort = GetInstallState().GetPort();
  chooseMode(page, kPortAddRadioId);
  ::SetDlgItemTextA(page->m_hWnd, kPortNameId, c.portName);
  type(page, kPortAddressId, c.typed);
  ASSERT_TRUE(enabled(page, kPortNextId));

  using qv::platform::dialogs::ShownBox;
  qv::platform::dialogs::ScriptedAnswers boxes(c.answers, [](const ShownBox& b) { ADD_FAILURE() << narrow(b.text); });
  click(page, kPortNextId);
  const std::vector<ShownBox> shown = boxes.shown();
  ASSERT_EQ(shown.size(), c.answers.size());
  if (!shown.empty()) {
    EXPECT_EQ(narrow(shown[0].text),
              "The printer at " + std::string(c.typed) + " is not a KD Series printer. Use it anyway?");
    EXPECT_EQ(narrow(shown[0].caption), kProgramName);
    EXPECT_EQ(shown[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(shown[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2) << "No is the default";
  }

  if (!c.port) {
    pump();
    EXPECT_EQ(shownSection(), "SELECT_NET_PRINTER1.PORT");
    EXPECT_EQ(GetInstallState().GetPort(), defaultPort);
    EXPECT_FALSE(GetInstallState().IsNetwork());
    EXPECT_EQ(netPort(0), "");
    EXPECT_EQ(count(journal(), "MySetNetworkPort|"), 0u);
    return;
  }
  waitUntilLeft("SELECT_NET_PRINTER1.PORT");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(GetInstallState().GetPort(), c.port);
  EXPECT_EQ(GetInstallState().GetIP(), c.typed);
  EXPECT_TRUE(GetInstallState().IsNetwork());
  EXPECT_EQ(netPort(0), c.port);
  EXPECT_EQ(count(journal(), "MySetNetworkPort|" + std::string(c.port) + "|" + c.typed + "|"), 1u) << journal();
}

INSTANTIATE_TEST_SUITE_P(
    NetworkPages, TypedAddressNext,
    ::testing::Values(TypedCase{"Matching", "192.0.2.10", "", true, {}, "IP_192.0.2.10"},
                      TypedCase{"OtherModelNo", "192.0.2.11", "Office", true, {IDNO}, nullptr},
                      TypedCase{"OtherModelYes", "192.0.2.11", "Office", true, {IDYES}, "Office"},
                      TypedCase{"OtherModelUnasked", "192.0.2.11", "", false, {}, "IP_192.0.2.11"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkPages, SharedPrintersAreBrowsedExceptWhereTheShellCannot) {
  ASSERT_TRUE(qv::platform::shell::setNetworkPrinters({"\\\\OFFICE\\Laser"}));
  start();
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  chooseMode(page, kPortUncRadioId);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kPortUncDescriptionId)));
  EXPECT_FALSE(enabled(page, kPortNextId));
  using qv::platform::dialogs::Action;
  qv::platform::dialogs::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(qv::platform::dialogs::kBrowseForFolderId,
            {Action::inspect([](const qv::platform::dialogs::DialogView& v) {
               HWND tree = ::GetDlgItem(v.window, kBrowseTreeId);
               HTREEITEM computer = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
               HTREEITEM printer = reinterpret_cast<HTREEITEM>(
                   ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(computer)));
               ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(printer));
             }),
             Action::press(IDOK)});
  click(page, kPortBrowseId);
  EXPECT_EQ(page->GetSharedName(), "\\\\OFFICE\\Laser");
  EXPECT_EQ(textOf(page, kPortUncNameId), "\\\\OFFICE\\Laser");
  EXPECT_TRUE(enabled(page, kPortNextId));
}

// The page is made when first opened, so it sees the system it runs on then.
TEST_F(NetworkPages, OnCode18NoSharedPrinterDescriptionAndNoBrowsing) {
  start();
  qv::platform::system::OsProfile profile;
  profile.major = 6;
  profile.minor = 0;
  profile.build = 6000;
  qv::platform::system::setOsProfile(profile);
  auto* page = openAndSearch<CSelectNetPrinter1Dlg>("SELECT_NET_PRINTER1.PORT");
  ASSERT_NE(page, nullptr);
  chooseMode(page, kPortUncRadioId);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kPortUncDescriptionId)));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(page->m_hWnd, kPortBrowseId)));
  EXPECT_FALSE(enabled(page, kPortBrowseId));
}

// The new-port page keeps at most 15 characters of address and 32 of port
// name, as typed, and its Next posts the configured command once.
TEST_F(NetworkPages, TheNewPortPageKeepsItsFieldsShortAndNextPostsItsCommand) {
  start();
  CAddTcpipPortDlg* page = open<CAddTcpipPortDlg>("ADD_TCPIP_PORT.NEW");
  ASSERT_NE(page, nullptr);
  const std::string address = "192.168.100.200.7", name = std::string(40, 'P');
  type(page, kAddPortAddressId, address);
  type(page, kAddPortNameId, name);
  EXPECT_EQ(textOf(page, kAddPortAddressId), address.substr(0, 15));
  EXPECT_EQ(textOf(page, kAddPortNameId), name.substr(0, 32));
  const std::string posted = "]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.END,Param2=NORMAL.WELCOME,";
  EXPECT_EQ(count(log(), posted), 0u);
  click(page, kAddPortNextId);
  click(page, kAddPortNextId);
  pump();
  EXPECT_EQ(page->GetAddress(), address.substr(0, 15));
  EXPECT_EQ(page->GetPortName(), name.substr(0, 32));
  EXPECT_EQ(count(log(), posted), 1u) << log();
}

TEST_F(NetworkPages, TheAddressPageListsPrintersWithMacAndFillsTheChosenOnesFields) {
  start();
  auto* page = openAndSearch<CSetIpDlg>("SET_IP.ADDRESS");
  ASSERT_NE(page, nullptr);
  const Rows listed = rows(page->List());
  EXPECT_EQ(listed, (Rows{{"KD-Office", "192.0.2.10"}, {"ZX-Hall", "192.0.2.11"}})) << "no printer without MAC";
  EXPECT_EQ(page->List().GetItemText(0, 2), "001B2C3D4E5F");
  EXPECT_FALSE(enabled(page, kSetIpNextId));

  clickRow(page->List(), 0);
  EXPECT_EQ(page->GetMac(), "001B2C3D4E5F");
  EXPECT_EQ(page->ReadAddress(kSetIpAddressId), "192.0.2.10");
  EXPECT_EQ(page->ReadAddress(kSetIpMaskId), "255.255.255.0");
  EXPECT_EQ(page->ReadAddress(kSetIpGatewayId), "192.0.2.1");
  EXPECT_TRUE(enabled(page, kSetIpNextId));
}

// The address page's Set Configure: nothing chosen gives the fail text
// alone; the question shows address, mask and gateway in that order; Cancel
// sets nothing; a printer that refuses gets its earlier values back.
TEST_F(NetworkPages, SetConfigureAsksFirstAndAFailureRestoresTheFields) {
  start();
  auto* page = openAndSearch<CSetIpDlg>("SET_IP.ADDRESS");
  ASSERT_NE(page, nullptr);
  using qv::platform::dialogs::ScriptedAnswers;
  using qv::platform::dialogs::ShownBox;
  const auto unexpected = [](const ShownBox& b) { ADD_FAILURE() << narrow(b.text); };
  {
    ScriptedAnswers boxes({IDOK}, unexpected);
    click(page, kSetIpConfigureId);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(narrow(boxes.shown()[0].text), "The address  could not be set.");
  }

  clickRow(page->List(), 0);
  const struct {
    int id;
    const char* typed;
  } edits[] = {{kSetIpAddressId, "192.0.2.30"}, {kSetIpMaskId, "255.255.0.0"}, {kSetIpGatewayId, "192.0.2.254"}};
  for (const auto& e : edits) retypeAddress(page, e.id, e.typed);
  setHelperResult("SetIP", 31);
  {
    ScriptedAnswers boxes({IDCANCEL}, unexpected);
    click(page, kSetIpConfigureId);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(narrow(boxes.shown()[0].text), "Set 192.0.2.30 mask 255.255.0.0 gateway 192.0.2.254?");
    EXPECT_EQ(boxes.shown()[0].type & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(count(journal(), "SetIP|"), 0u) << "Cancel sets nothing";
    EXPECT_EQ(page->ReadAddress(kSetIpAddressId), "192.0.2.30");
  }
  {
    ScriptedAnswers boxes({IDOK, IDOK}, unexpected);
    click(page, kSetIpConfigureId);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(narrow(boxes.shown()[1].text), "The address 192.0.2.30 could not be set.");
    EXPECT_EQ(boxes.shown()[1].type & MB_ICONMASK, MB_ICONWARNING);
  }
  EXPECT_EQ(count(journal(), "SetIP|192.0.2.30|192.0.2.254|255.255.0.0|001B2C3D4E5F"), 1u) << journal();
  EXPECT_EQ(page->ReadAddress(kSetIpAddressId), "192.0.2.10");
  EXPECT_EQ(page->ReadAddress(kSetIpMaskId), "255.255.255.0");
  EXPECT_EQ(page->ReadAddress(kSetIpGatewayId), "192.0.2.1");
  EXPECT_EQ(page->GetMac(), "001B2C3D4E5F");
  EXPECT_TRUE(enabled(page, kSetIpNextId));
}

TEST_F(NetworkPages, ASuccessfulSetConfigureSearchesAgainAndTheNewAddressGetsThePort) {
  start();
  auto* page = openAndSearch<CSetIpDlg>("SET_IP.ADDRESS");
  ASSERT_NE(page, nullptr);
  clickRow(page->List(), 0);
  retypeAddress(page, kSetIpAddressId, "192.0.2.20");
  using qv::platform::dialogs::ShownBox;
  qv::platform::dialogs::ScriptedAnswers boxes({IDOK, IDOK}, [](const ShownBox& b) { ADD_FAILURE() << narrow(b.text); });
  click(page, kSetIpConfigureId);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(narrow(boxes.shown()[1].text), "The printer now has the address 192.0.2.20.");
  EXPECT_EQ(boxes.shown()[1].type & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_TRUE(page->IsSearching()) << "a new search started";
  EXPECT_FALSE(page->IsWindowEnabled());
  handleUntil([&] { return !page->IsSearching(); });
  EXPECT_TRUE(page->IsWindowEnabled());
  EXPECT_EQ(rows(page->List()), (Rows{{"KD-Office", "192.0.2.20"}, {"ZX-Hall", "192.0.2.11"}}));
  EXPECT_EQ(page->GetChosenAddress(), "192.0.2.20");
  EXPECT_EQ(page->GetChosenPort(), "IP_192.0.2.20");

  clickRow(page->List(), 0);
  EXPECT_EQ(page->ReadAddress(kSetIpAddressId), "192.0.2.20");
  click(page, kSetIpNextId);
  waitUntilLeft("SET_IP.ADDRESS");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(GetInstallState().GetPort(), "IP_192.0.2.20");
  EXPECT_EQ(GetInstallState().GetIP(), "192.0.2.20");
  EXPECT_EQ(netPort(0), "IP_192.0.2.20");
}

// A printer of another model is asked about; No keeps the page.
TEST_F(NetworkPages, NextOnTheAddressPageAsksAboutAPrinterOfAnotherModel) {
  start();
  auto* page = openAndSearch<CSetIpDlg>("SET_IP.ADDRESS");
  ASSERT_NE(page, nullptr);
  clickRow(page->List(), 1);
  ASSERT_EQ(page->ReadAddress(kSetIpAddressId), "192.0.2.11");
  using qv::platform::dialogs::ShownBox;
  qv::platform::dialogs::ScriptedAnswers boxes({IDNO, IDYES}, [](const ShownBox& b) { ADD_FAILURE() << narrow(b.text); });
  click(page, kSetIpNextId);
  pump();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(narrow(boxes.shown()[0].text), "The printer at 192.0.2.11 is not a KD Series printer. Use it anyway?");
  EXPECT_EQ(shownSection(), "SET_IP.ADDRESS");
  EXPECT_EQ(netPort(0), "");
  click(page, kSetIpNextId);
  waitUntilLeft("SET_IP.ADDRESS");
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(GetInstallState().GetPort(), "IP_192.0.2.11");
  EXPECT_EQ(netPort(0), "IP_192.0.2.11");
}

}  // namespace network_pages_test
