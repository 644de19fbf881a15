// The skinned windows in a page of the test medium: the objects' styles,
// ids and sizes, the bitmap control's fallback, the push button's posting,
// the message box's layout and buttons, and the choice page's Next command.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "pages/normal_dlg.h"
#include "pages/select_type_dlg.h"
#include "platform/cursor.h"
#include "platform/gdi.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/testing/switches.h"
#include "platform/window.h"
#include "skin/message_dlg.h"
#include "skin/my_button.h"
#include "skin/skin_dlg.h"
#include "engine/wizard_messages.h"
#include "support/setup_machine.h"

namespace skin_controls_test {
namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

constexpr char kTestSections[] = R"(
[NORMAL.CONTROLS]
BASE_ON = NORMAL.WELCOME
NUM_OF_OBJ = 4
OBJ_0 = STATIC.WELCOME_TEXT
OBJ_1 = BITMAP.MISSING
OBJ_2 = BUTTON.TWO_LINES
OBJ_3 = BITMAP.PICTURE

[BITMAP.MISSING]
NAME = NO_SUCH_PICTURE
POSITION = 50,60
SHOW = 0

[BUTTON.TWO_LINES]
NAME = @TWO_LINES@
POSITION = 20,200
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END
)";

// A posted wizard command as the frame would take it.
struct Posted {
  std::string type;
  std::string p1;
};

class SkinControls : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CWinApp> program;
  std::vector<Posted> posted;
  // Pages are child windows: this stands in for the wizard frame.
  CWnd host;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    const std::string configure = readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
    machine.writeFile("D:\\data\\qxinst.ssi", configure + kTestSections);
    const std::string strings = readHost(machine.hostPath("D:\\data\\String\\Lang_GR.str"));
    machine.writeFile("D:\\data\\String\\Lang_GR.str", strings + "TWO_LINES = \"Kurz\\nEine viel l\xe4ngere Zeile\"\n");
    fs::copy_file(std::string(QV_SETUP_FAKES) + "/qxres.so", machine.writeFile("D:\\qxres.dll", ""),
                  fs::copy_options::overwrite_existing);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    program = std::make_unique<CWinApp>();
    program->m_hInstance = LoadLibraryExA(QV_SETUP_RESOURCES, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program->m_hInstance, nullptr);
    app = std::make_unique<CSetupApp>();
    ASSERT_TRUE(GetSetupEnv().Init());
    ASSERT_TRUE(host.CreateEx(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, 0));
    app->postToWizard = [this](UINT message, WPARAM, LPARAM lParam) {
      if (message != WM_USER_COMMAND) return false;
      const std::unique_ptr<COMMAND_STRUCT> command = TakePostedCommand(lParam);
      posted.push_back({command ? command->szCmdType : "", command ? command->szParam1 : ""});
      return true;
    };
  }

  void TearDown() override {
    host.DestroyWindow();
    app.reset();
    if (program && program->m_hInstance) FreeLibrary(program->m_hInstance);
    program.reset();
    qv::platform::drives::setProgramPath(nullptr);
  }

  template <typename Page>
  std::unique_ptr<Page> makePage(const char* section) {
    auto page = std::make_unique<Page>(&host);
    EXPECT_TRUE(page->LoadConfig(section));
    EXPECT_TRUE(page->CreateDlg(&host));
    return page;
  }
};

RECT rectInParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  POINT corner = {r.left, r.top};
  ScreenToClient(GetParent(window), &corner);
  return {corner.x, corner.y, corner.x + r.right - r.left, corner.y + r.bottom - r.top};
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> all;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) all.push_back(child);
  return all;
}

TEST_F(SkinControls, ObjectsGetTheirStylesIdsAndSizes) {
  auto page = makePage<CNormalDlg>("NORMAL.CONTROLS");
  CSkinInfo& skin = page->GetSkinInfo();
  // The page's own object list replaces its base's.
  ASSERT_EQ(skin.statics().size(), 1u);
  for (size_t i = 0; i < skin.statics().size(); ++i) {
    const HWND w = skin.statics().record(i).window->m_hWnd;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & ~WS_VISIBLE, 0x40000106u);
    EXPECT_EQ(GetDlgCtrlID(w), 0xFFFF);
  }
  ASSERT_EQ(skin.buttons().size(), 1u);
  const HWND button = skin.buttons().record(0).window->m_hWnd;
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)), 0x50010000u);
  EXPECT_EQ(GetDlgCtrlID(button), 0);
  // Two lines without SIZE: as wide as the longer line + 10, as high as both.
  char text[256] = {};
  GetWindowTextA(button, text, sizeof text);
  const std::string shown = text;
  const size_t feed = shown.find('\n');
  ASSERT_NE(feed, std::string::npos) << shown;
  const std::string first = shown.substr(0, feed), second = shown.substr(feed + 1);
  HDC dc = GetDC(button);
  SIZE shortLine{}, longLine{};
  GetTextExtentPoint32A(dc, first.c_str(), static_cast<INT>(first.size()), &shortLine);
  GetTextExtentPoint32A(dc, second.c_str(), static_cast<INT>(second.size()), &longLine);
  ReleaseDC(button, dc);
  ASSERT_GT(longLine.cx, shortLine.cx);
  const RECT b = rectInParent(button);
  EXPECT_EQ(b.left, 20);
  EXPECT_EQ(b.top, 200);
  EXPECT_EQ(b.right - b.left, longLine.cx + 10);
  EXPECT_EQ(b.bottom - b.top, shortLine.cy + longLine.cy);

  ASSERT_EQ(skin.bitmaps().size(), 2u);
  struct Case {
    size_t index;
    RECT rect;
    bool visible;
  };
  // A picture that cannot be set keeps its first 100 x 100 and stays shown,
  // whatever SHOW says.
  const Case cases[] = {{0, {0, 0, 100, 100}, true}, {1, {400, 80, 440, 120}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const HWND w = skin.bitmaps().record(c.index).window->m_hWnd;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), 0x50000000u);
    EXPECT_EQ(GetDlgCtrlID(w), 0);
    const RECT r = rectInParent(w);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    EXPECT_EQ((GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
  }
  const HWND description = GetDlgItem(page->m_hWnd, 0xFFFF);
  ASSERT_NE(description, nullptr);
}

TEST_F(SkinControls, ButtonPostsOnlyWhenReleasedOverIt) {
  auto page = makePage<CNormalDlg>("NORMAL.CONTROLS");
  CWnd* button = page->GetSkinInfo().buttons().record(0).window;
  ASSERT_NE(button, nullptr);
  const HWND w = button->m_hWnd;
  // Pressed, left with the button held, released outside: nothing.
  SendMessageA(w, WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(w, WM_MOUSELEAVE, 0, 0);
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
  EXPECT_TRUE(posted.empty());
  // Pressed and released over it: its command.
  SendMessageA(w, WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, "CT_OPEN_DLG");
  EXPECT_EQ(posted[0].p1, "NORMAL.END");
}

TEST_F(SkinControls, RefreshingTwiceLeavesOneSetOfObjectWindows) {
  auto page = makePage<CNormalDlg>("NORMAL.WELCOME");
  const size_t before = children(page->m_hWnd).size();
  ASSERT_GT(before, 3u);
  EXPECT_TRUE(page->RefreshDialog());
  EXPECT_TRUE(page->RefreshDialog());
  EXPECT_EQ(children(page->m_hWnd).size(), before);
  EXPECT_FALSE(page->IsWindowVisible());
}

TEST_F(SkinControls, ChoicePagePostsTheChosenRadiosParameterOncePerActivation) {
  auto page = makePage<CSelectTypeDlg>("SELECT_TYPE.MAIN");
  struct Case {
    int radio;  // -2: as configured (FIXED_RADIO_INIT = 2); -1: none
    const char* target;
  };
  const Case cases[] = {{-2, "NORMAL.END-3"}, {3, "NORMAL.END-4"}, {4, "NORMAL.END-5"},
                        {1, "NORMAL.END-2"},  {0, "NORMAL.END-1"}, {-1, "NORMAL.END-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    posted.clear();
    page->Activate("");
    if (c.radio != -2) {
      for (int i = 0; i < kRadioCount; ++i)
        SendDlgItemMessageA(page->m_hWnd, kFirstRadioId + i, BM_SETCHECK, i == c.radio ? BST_CHECKED : 0, 0);
    }
    for (int press = 0; press < 2; ++press)
      SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(kSelectTypeNextId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(page->m_hWnd, kSelectTypeNextId)));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, "CT_OPEN_DLG");
    EXPECT_EQ(posted[0].p1, c.target);
    EXPECT_STREQ(page->GetPendingCommand().szParam1, "NORMAL.END-1");
  }
}

TEST_F(SkinControls, PendingCommandAfterAFailureTakesTheSecondParameterWhenThereIsOne) {
  auto page = makePage<CSelectTypeDlg>("SELECT_TYPE.MAIN");
  page->Activate("");
  page->PostPendingCommand(false);
  page->PostPendingCommand(false);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].p1, "NORMAL.END-2");
  // A page without a Next command posts its empty command whole.
  auto plain = makePage<CNormalDlg>("NORMAL.WELCOME");
  posted.clear();
  plain->Activate("");
  plain->PostPendingCommand(false);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, "");
}

TEST_F(SkinControls, MessageBoxSizesItselfAndLabelsItsButtons) {
  struct Case {
    const char* text;
    UINT style;
    const char* first;
    const char* second;
    bool cancelShown;
    LPCSTR icon;
  };
  const Case cases[] = {
      {"Hallo", 0x00, "OK", "Abbrechen", false, MAKEINTRESOURCEA(32516)},
      {"Weiter?", 0x34, "Ja", "Nein", true, MAKEINTRESOURCEA(32515)},
      {"Abbrechen?", 0x36, "Fortf\xfchren", "Schlie\xdf" "en", true, MAKEINTRESOURCEA(32515)},
      {"Fehler", 0x11, "OK", "Abbrechen", true, MAKEINTRESOURCEA(32513)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CMessageDlg box(nullptr);
    ASSERT_TRUE(box.SetMessage(c.text, c.style));
    ASSERT_TRUE(box.Create(kMessageDlgTemplate, nullptr));
    RECT outer;
    box.GetWindowRect(&outer);
    const LONG width = outer.right - outer.left;
    EXPECT_EQ(width, 300);
    const HWND ok = GetDlgItem(box.m_hWnd, kMessageOkId);
    const HWND cancel = GetDlgItem(box.m_hWnd, kMessageCancelId);
    RECT okRect = rectInParent(ok);
    const LONG buttonWidth = okRect.right - okRect.left;
    EXPECT_EQ(okRect.left, c.cancelShown ? (width - 2 * buttonWidth - 10) / 2 : (width - buttonWidth) / 2);
    EXPECT_EQ((GetWindowLongA(cancel, GWL_STYLE) & WS_VISIBLE) != 0, c.cancelShown);
    EXPECT_EQ(box.GetDlgItemText(kMessageOkId), c.first);
    EXPECT_EQ(box.GetDlgItemText(kMessageCancelId), c.second);
    EXPECT_EQ(box.GetIcon(), LoadIconA(nullptr, c.icon));
    EXPECT_EQ(box.GetWindowText(), "Quorvin Printer Installer Program");
    box.DestroyWindow();
  }
  CMessageDlg empty(nullptr);
  EXPECT_FALSE(empty.SetMessage("", 0));
  EXPECT_FALSE(empty.SetMessage(nullptr, 0));
}

TEST_F(SkinControls, CloseBoxStaysDeadOnceTheButtonsWereDisabled) {
  CMessageDlg box(nullptr);
  ASSERT_TRUE(box.SetMessage("Bitte warten", 0x36));
  ASSERT_TRUE(box.Create(kMessageDlgTemplate, nullptr));
  box.ShowWindow(SW_SHOW);
  EXPECT_EQ(box.SendMessage(WM_USER_ENABLE_BUTTONS, 0, 0), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box.m_hWnd, kMessageOkId)));
  box.SendMessage(WM_USER_ENABLE_BUTTONS, 1, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box.m_hWnd, kMessageCancelId)));
  box.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(box.IsWindow());
  EXPECT_TRUE(box.IsWindowVisible());
  box.DestroyWindow();
}

}  // namespace
}  // namespace skin_controls_test
