// The application framework: message maps and their chain, reflection of
// notifications to the controls that sent them, data exchange through a
// modal dialog, and the application's loop with its idle calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data_exchange.h"
#include "framework/dialog.h"
#include "framework/frame_wnd.h"
#include "framework/win_app.h"
#include "platform/dialogs.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/threads.h"

namespace framework_test {

namespace rc = qv::platform::rc;

constexpr UINT kOne = WM_USER + 1;
constexpr UINT kTwo = WM_USER + 2;

class Base : public CWnd {
 public:
  std::vector<std::string> calls;
  LRESULT OnOne(WPARAM, LPARAM) {
    calls.push_back("base one");
    return 11;
  }
  LRESULT OnTwo(WPARAM, LPARAM) {
    calls.push_back("base two");
    return 12;
  }
  void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Base, CWnd)
ON_MESSAGE(kOne, &Base::OnOne)
ON_MESSAGE(kTwo, &Base::OnTwo)
ON_COMMAND_RANGE(200, 210, &Base::OnRange)
END_MESSAGE_MAP()

class Derived : public Base {
 public:
  LRESULT OnTwoHere(WPARAM wParam, LPARAM lParam) {
    calls.push_back("derived two");
    return static_cast<LRESULT>(wParam + lParam);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Derived, Base)
ON_MESSAGE(kTwo, &Derived::OnTwoHere)
END_MESSAGE_MAP()

TEST(MessageMap, MostDerivedEntryWinsAndTheChainFallsBackToTheBase) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT want;
    const char* wantCall;  // null: nothing of ours handles it
  };
  const Case cases[] = {
      {"base entry", kOne, 0, 0, 11, "base one"},
      {"derived hides base", kTwo, 3, 4, 7, "derived two"},
      {"command in range", WM_COMMAND, MAKEWPARAM(205, BN_CLICKED), 0, 1, "range 205"},
      {"command below range", WM_COMMAND, MAKEWPARAM(199, BN_CLICKED), 0, 0, nullptr},
      {"command with another code", WM_COMMAND, MAKEWPARAM(205, EN_CHANGE), 0, 0, nullptr},
      {"unknown message", WM_USER + 9, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Derived w;
    LRESULT result = 0;
    const BOOL handled = w.OnWndMsg(c.message, c.wParam, c.lParam, &result);
    EXPECT_EQ(handled != FALSE, c.wantCall != nullptr);
    if (!c.wantCall) continue;
    EXPECT_EQ(result, c.want);
    ASSERT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(w.calls[0], c.wantCall);
  }
}

// A control that takes its own clicks and colours itself when told to.
class SelfButton : public CWnd {
 public:
  int clicks = 0;
  HBRUSH brush = nullptr;
  void OnClicked() { ++clicks; }
  HBRUSH CtlColor(HDC, UINT) { return brush; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfButton, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, &SelfButton::OnClicked)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class Parent : public CWnd {
 public:
  int clicks = 0;
  void OnClicked() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_BN_CLICKED(300, &Parent::OnClicked)
ON_BN_CLICKED(301, &Parent::OnClicked)
END_MESSAGE_MAP()

class Framework : public ::testing::Test {
 protected:
  qv::platform::ScopedMachine machine;
};

TEST_F(Framework, ReflectedNotificationsReachTheControlBeforeItsParent) {
  CWinApp app;
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, "Static", "parent", WS_POPUP, 0, 0, 200, 100, nullptr, 0));
  SelfButton reflecting;
  CWnd plain;
  const RECT r{10, 10, 60, 30};
  ASSERT_TRUE(reflecting.Create("Button", "self", BS_PUSHBUTTON | WS_VISIBLE, r, &parent, 300));
  ASSERT_TRUE(plain.Create("Button", "plain", BS_PUSHBUTTON | WS_VISIBLE, r, &parent, 301));

  parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), reinterpret_cast<LPARAM>(reflecting.m_hWnd));
  EXPECT_EQ(reflecting.clicks, 1);
  EXPECT_EQ(parent.clicks, 0);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), reinterpret_cast<LPARAM>(plain.m_hWnd));
  EXPECT_EQ(parent.clicks, 1);

  HBRUSH mine = CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = parent.GetDC();
  const auto colour = [&](CWnd& control) {
    return reinterpret_cast<HBRUSH>(
        parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control.m_hWnd)));
  };
  // A control that declines leaves the colour to its parent's default.
  const HBRUSH fallback = colour(plain);
  EXPECT_EQ(colour(reflecting), fallback);
  reflecting.brush = mine;
  EXPECT_EQ(colour(reflecting), mine);
  EXPECT_EQ(colour(plain), fallback);
  parent.ReleaseDC(dc);
  DeleteObject(mine);
}

TEST_F(Framework, WindowLetsGoOfItsObjectWhenDestroyed) {
  CWinApp app;
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, "Static", "x", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
  const HWND window = w.m_hWnd;
  EXPECT_EQ(CWnd::FromHandlePermanent(window), &w);
  EXPECT_TRUE(::DestroyWindow(window));
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  // A window without an object gets a passing wrapper, never its own.
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, "Static", "y", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
  const HWND detached = other.Detach();
  CWnd* wrapper = CWnd::FromHandle(detached);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->m_hWnd, detached);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(::IsWindow(detached));
  ::DestroyWindow(detached);
}

constexpr WORD kExchangeDialog = 500;
constexpr int kName = 100;
constexpr int kCount = 101;
constexpr int kAgree = 102;
constexpr int kFirstRadio = 103;

class ExchangeDlg : public CDialog {
 public:
  ExchangeDlg() : CDialog(kExchangeDialog) {}
  std::string name = "before";
  int count = 3;
  int agree = 1;
  int choice = 1;
  std::string shownName;
  std::string typedCount = "42";
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, name);
    DDX_Text(dx, kCount, count);
    DDX_Check(dx, kAgree, agree);
    DDX_Radio(dx, kFirstRadio, choice);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    shownName = GetDlgItemText(kName);
    SetDlgItemText(kName, "after");
    SetDlgItemText(kCount, typedCount.c_str());
    CheckDlgButton(kAgree, BST_UNCHECKED);
    CheckRadioButton(kFirstRadio, kFirstRadio + 2, kFirstRadio + 2);
    // Ends through the dialog's own OK handling once the loop runs.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (quitAfterOk) PostMessage(kQuitNow, 0, 0);
    return TRUE;
  }
  bool quitAfterOk = false;
  LRESULT OnQuitNow(WPARAM, LPARAM) {
    PostQuitMessage(5);
    return 0;
  }
  static constexpr UINT kQuitNow = WM_USER + 60;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ExchangeDlg, CDialog)
ON_MESSAGE(ExchangeDlg::kQuitNow, &ExchangeDlg::OnQuitNow)
END_MESSAGE_MAP()

// The radio group is its tab order, whatever its ids: B's id is past C's.
constexpr char kTemplates[] = R"(DIALOG 500 0 0 200 120 "Exchange"
  EDITTEXT 100 "" 10 10 100 12
  EDITTEXT 101 "" 10 26 100 12
  CHECKBOX 102 "Agree" 10 42 100 10
  RADIOBUTTON 103 "A" 10 56 60 10 GROUP
  RADIOBUTTON 106 "B" 10 68 60 10
  RADIOBUTTON 105 "C" 10 80 60 10
  DEFPUSHBUTTON 1 "OK" 140 100 50 14 GROUP
END
)";

HMODULE makeTemplates(const std::string& root) {
  std::string why;
  auto dialogs = rc::parseDialogScript(kTemplates, &why);
  EXPECT_TRUE(dialogs) << why;
  if (!dialogs) return nullptr;
  rc::ContainerWriter w;
  for (const auto& d : *dialogs)
    w.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
  const std::string path = root + "/framework_templates.qvr";
  EXPECT_TRUE(w.writeFile(path, &why)) << why;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

TEST_F(Framework, ModalDialogExchangesItsMembersBothWays) {
  CWinApp app;
  app.m_hInstance = makeTemplates(machine.root());
  ASSERT_NE(app.m_hInstance, nullptr);
  {
    ExchangeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.shownName, "before");
    EXPECT_EQ(dlg.name, "after");
    EXPECT_EQ(dlg.count, 42);
    EXPECT_EQ(dlg.agree, 0);
    EXPECT_EQ(dlg.choice, 2);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
  }
  {
    // A number that is not one fails the exchange and OK does not end the
    // dialog; the application quitting meanwhile ends it with IDCANCEL.
    ExchangeDlg dlg;
    dlg.typedCount = "4x";
    dlg.quitAfterOk = true;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.count, 3);
    // The quit is there again for the application's own loop.
    MSG quit{};
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 5u);
  }
  FreeLibrary(app.m_hInstance);
}

class LoopApp : public CWinApp {
 public:
  bool startsWell = true;
  std::vector<LONG> idleCounts;
  int exits = 0;
  bool ran = false;
  BOOL InitInstance() override { return startsWell; }
  BOOL OnIdle(LONG count) override {
    idleCounts.push_back(count);
    CWinApp::OnIdle(count);
    if (idleCounts.size() == 1) {
      // One message between idle runs restarts the count.
      PostThreadMessageA(GetCurrentThreadId(), WM_USER + 50, 0, 0);
      return FALSE;
    }
    if (count < 2) return TRUE;
    PostQuitMessage(7);
    return FALSE;
  }
  int Run() override {
    ran = true;
    return CWinApp::Run();
  }
  int ExitInstance() override {
    ++exits;
    return CWinApp::ExitInstance();
  }
};

TEST_F(Framework, LoopIdlesWhenTheQueueIsEmptyAndExitsWithTheQuitCode) {
  LoopApp app;
  EXPECT_EQ(AfxWinMain(app), 7);
  EXPECT_TRUE(app.ran);
  EXPECT_EQ(app.exits, 1);
  EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 0, 1, 2}));
}

TEST_F(Framework, FalseStartStillExits) {
  LoopApp app;
  app.startsWell = false;
  EXPECT_EQ(AfxWinMain(app), 0);
  EXPECT_FALSE(app.ran);
  EXPECT_EQ(app.exits, 1);
}

}  // namespace framework_test
