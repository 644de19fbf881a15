// LINK. objects on a page in this process: their colours, icons and size,
// the script in the description line while hovered, and an unsupported
// link that still posts its command.
#include <string>

#include "page_fixture.h"
#include "pages/normal_dlg.h"
#include "skin/my_link.h"

namespace link_control_test {

using page_fixture::PageTest;

constexpr const char* kLinkPage = R"(
[NORMAL.LINKS]
BASE_ON = PAGE.BASE
CAPTION = Links
NORMAL_DESC = DESC.LINKS
NUM_OF_OBJ = 4
OBJ_0 = LINK.HELP
OBJ_1 = LINK.OLD
OBJ_2 = LINK.ICON
OBJ_3 = LINK.NOICON

[DESC.LINKS]
BASE_ON = DESC.PAGE
NAME = Choose a link

[LINK.HELP]
NAME = Read the manual
POSITION = 30,80
SCRIPT = Opens the manual
TOOLTIP = Manual
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[LINK.OLD]
NAME = Old systems only
POSITION = 30,110
COLOR = 0,0,128
HI_COLOR = 255,128,0
DIS_COLOR = 128,128,128
UNSUPPORTED_OS = win2k, WinXP
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[LINK.ICON]
NAME = With icon
POSITION = 30,140
USE_BITMAP_ICON = 1
OFF_BITMAP = IDB_OFF_BUTTON
ON_BITMAP = IDB_ON_BUTTON

[LINK.NOICON]
NAME = Missing icon
POSITION = 30,170
USE_BITMAP_ICON = 1
OFF_BITMAP = NO_SUCH_BITMAP
ON_BITMAP = IDB_ON_BUTTON
)";

class Links : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kLinkPage);
  }
  CMyLink& link(CSkinDlg& page, size_t n) {
    return *dynamic_cast<CMyLink*>(page.GetSkinInfo().links().record(n).window);
  }
  static SIZE sizeOf(CWnd& w) {
    RECT r{};
    w.GetWindowRect(&r);
    return {r.right - r.left, r.bottom - r.top};
  }
};

TEST_F(Links, HoverShowsTheScriptAndTheHoverColourLeavingRestoresBoth) {
  start();
  CSkinDlg* page = open<CNormalDlg>("NORMAL.LINKS");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetSkinInfo().links().size(), 4u);
  CMyLink& help = link(*page, 0);
  EXPECT_EQ(page->GetDescriptionText(), "Choose a link");
  EXPECT_EQ(help.CurrentTextColor(), RGB(0, 0, 255));
  EXPECT_EQ(help.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(help.m_hWnd), HTCLIENT), TRUE);

  help.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_TRUE(help.IsHot());
  EXPECT_EQ(help.CurrentTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(page->GetDescriptionText(), "Opens the manual");
  help.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(help.IsHot());
  EXPECT_EQ(page->GetDescriptionText(), "Choose a link");

  // A click posts the object's command.
  help.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  help.SendMessage(WM_LBUTTONUP, 0, 0);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
}

TEST_F(Links, AnUnsupportedLinkLooksDisabledYetItsClickPosts) {
  start();
  CSkinDlg* page = open<CNormalDlg>("NORMAL.LINKS");
  ASSERT_NE(page, nullptr);
  CMyLink& old = link(*page, 1);
  EXPECT_TRUE(old.IsUnsupported());
  EXPECT_FALSE(link(*page, 0).IsUnsupported());
  EXPECT_EQ(old.CurrentTextColor(), RGB(128, 128, 128));
  // No hand cursor: the default handling decides.
  CMyLink& help = link(*page, 0);
  help.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(help.m_hWnd), HTCLIENT);
  const HCURSOR hand = GetCursor();
  ASSERT_NE(hand, nullptr);
  old.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(old.m_hWnd), HTCLIENT);
  EXPECT_NE(GetCursor(), hand);
  old.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  old.SendMessage(WM_LBUTTONUP, 0, 0);
  pump();
  EXPECT_EQ(shownSection(), "NORMAL.END");
}

TEST_F(Links, IconsSizeTheLinkAndAMissingOneLeavesPlainText) {
  start();
  CSkinDlg* page = open<CNormalDlg>("NORMAL.LINKS");
  ASSERT_NE(page, nullptr);
  CMyLink& icon = link(*page, 2);
  CMyLink& missing = link(*page, 3);
  ASSERT_TRUE(icon.UsesBitmap());
  const SIZE text = icon.MeasureText("With icon", nullptr);
  // The generated link icons are 16 x 16.
  EXPECT_EQ(sizeOf(icon).cx, text.cx + 16 + kLinkIconGap);
  EXPECT_EQ(sizeOf(icon).cy, std::max<LONG>(text.cy, 16));
  EXPECT_FALSE(missing.UsesBitmap());
  EXPECT_EQ(sizeOf(missing).cx, missing.MeasureText("Missing icon", nullptr).cx);

  // No clicked bitmap: pressed shows the off one; hot the on one.
  EXPECT_EQ(icon.CurrentBitmap(), "IDB_OFF_BUTTON");
  icon.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(icon.CurrentBitmap(), "IDB_ON_BUTTON");
  icon.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(icon.IsPressed());
  EXPECT_EQ(icon.CurrentBitmap(), "IDB_OFF_BUTTON");
  icon.SendMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(icon.IsHot());
  // Painting with and without the icon draws without fault.
  icon.UpdateWindow();
  missing.Invalidate();
  missing.UpdateWindow();
}

}  // namespace link_control_test
