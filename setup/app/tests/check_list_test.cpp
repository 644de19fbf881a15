// The check list on a window of its own in the running program: radio and
// check modes under clicks and the space bar, locked rows, header sorting,
// rows beyond the table, the disabled look and the per-label tooltips.
#include <functional>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "platform/commctrl.h"
#include "skin/my_list_ctrl.h"
#include "engine/wizard_messages.h"

namespace check_list_test {

using page_fixture::PageTest;

// The list's owner: keeps the descriptions it is sent.
class Owner : public CWnd {
 public:
  std::vector<std::string> descriptions;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER_SET_DESCRIPTION) {
      descriptions.push_back(reinterpret_cast<const char*>(lParam));
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

constexpr int kWidth = 300, kHeight = 160;

class CheckList : public PageTest {
 protected:
  Owner owner;
  CMyListCtrl list;

  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    if (owner.m_hWnd) owner.DestroyWindow();
    PageTest::TearDown();
  }

  // The list with three columns, `rows` records, and the rows given.
  void make(bool checkMode, int rows, const std::vector<std::pair<std::string, int16_t>>& items) {
    start();
    ASSERT_TRUE(owner.CreateEx(0, "Static", "owner", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 100, 100, kWidth + 20, kHeight + 20,
                               nullptr, 0));
    const HWND view = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                        10, 10, kWidth, kHeight, owner.m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<intptr_t>(1009)), nullptr, nullptr);
    ASSERT_TRUE(list.SubclassWindow(view));
    for (int c = 0; c < 3; ++c) {
      LVCOLUMNA column{LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 90, const_cast<LPSTR>("title"), 0, c};
      list.SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    ASSERT_TRUE(list.Init(&owner, rows, checkMode, TRUE, TRUE));
    int32_t data = 0;
    for (const auto& [name, state] : items) ASSERT_TRUE(list.AddItem(data++, name.c_str(), (name + "1").c_str(), "", state));
  }
  std::vector<int16_t> states() {
    std::vector<int16_t> s;
    for (int i = 0; i < list.GetRowCount(); ++i) s.push_back(list.GetRow(i)->state);
    return s;
  }
  // A point on a row's label (or a column's cell), in the list's client area.
  POINT onRow(int item, int column = 0) {
    RECT r{};
    EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_LABEL));
    return {column == 0 ? r.left + 4 : 90 * column + 10, (r.top + r.bottom) / 2};
  }
  // A click as the mouse gives it: the cursor there, pressed and released.
  void clickAt(POINT p, bool twice = false) {
    POINT screen = p;
    ::ClientToScreen(list.m_hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list.SendMessage(WM_LBUTTONUP, 0, at);
    if (twice) list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    list.UpdateWindow();
    pump();
  }
  void space(int item) {
    list.SetItemState(item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  }
  std::vector<std::string> order() {
    std::vector<std::string> o;
    for (int i = 0; i < list.GetItemCount(); ++i) o.push_back(list.GetItemText(i, 0));
    return o;
  }
};

TEST_F(CheckList, InRadioModeAClickMovesTheCheckToTheClickedRow) {
  make(false, 3, {{"a", kRowUnchecked}, {"b", kRowChecked}, {"c", kRowUnchecked}});
  list.SetItemDescription(2, "row c");
  clickAt(onRow(2));
  EXPECT_EQ(states(), (std::vector<int16_t>{0, 0, 1}));
  EXPECT_EQ(list.GetCheckedIndex(), 2);
  ASSERT_FALSE(owner.descriptions.empty());
  EXPECT_EQ(owner.descriptions.front(), "row c");
  // A repaint keeps the check with the selection.
  list.Invalidate();
  list.UpdateWindow();
  EXPECT_EQ(states(), (std::vector<int16_t>{0, 0, 1}));
  clickAt(onRow(2), true);
  EXPECT_EQ(states(), (std::vector<int16_t>{0, 0, 1})) << "a radio row stays checked";
}

TEST_F(CheckList, LockedRowsNeverChange) {
  make(true, 4, {{"a", kRowUnchecked}, {"b", kRowGreyed}, {"c", kRowFixed}, {"d", kRowChecked}});
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<int16_t> want;
  };
  const Step steps[] = {
      {"click on each", [&] { for (int i = 0; i < 4; ++i) clickAt(onRow(i)); }, {1, 2, 3, 0}},
      {"double click on each", [&] { for (int i = 0; i < 4; ++i) clickAt(onRow(i), true); }, {1, 2, 3, 0}},
      {"space on each", [&] { for (int i = 0; i < 4; ++i) space(i); }, {0, 2, 3, 1}},
      {"check all", [&] { list.SetAllChecks(TRUE); }, {1, 2, 3, 1}},
      {"clear", [&] { list.ClearChecks(); }, {0, 2, 3, 0}},
      {"uncheck all", [&] { list.SetAllChecks(FALSE); }, {0, 2, 3, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(states(), s.want);
  }
}

TEST_F(CheckList, HeaderClicksSortAscendingDescendingAscendingKeepingTheCheckedRowSelected) {
  make(false, 4, {{"beta", kRowUnchecked}, {"delta", kRowUnchecked}, {"alpha", kRowUnchecked}, {"Gamma", kRowUnchecked}});
  clickAt(onRow(1));  // "delta" checked and selected
  const HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
  ASSERT_NE(header, nullptr);
  const std::vector<std::vector<std::string>> want = {
      {"Gamma", "alpha", "beta", "delta"}, {"delta", "beta", "alpha", "Gamma"}, {"Gamma", "alpha", "beta", "delta"}};
  for (const auto& w : want) {
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 3));
    ::SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(20, 3));
    EXPECT_EQ(order(), w) << "case-sensitive, by the first column";
    const int checked = list.GetCheckedIndex();
    ASSERT_GE(checked, 0);
    EXPECT_EQ(list.GetItemText(checked, 0), "delta");
    EXPECT_EQ(list.GetRow(checked)->data, 1) << "the records move with their rows";
    EXPECT_TRUE(list.GetItemState(checked, LVIS_SELECTED) & LVIS_SELECTED);
    EXPECT_TRUE(list.GetItemState(checked, LVIS_FOCUSED) & LVIS_FOCUSED);
  }
  // The second column sorts by its own texts; a column past the third does not sort.
  EXPECT_TRUE(list.SortByColumn(1));
  EXPECT_EQ(order(), (std::vector<std::string>{"Gamma", "alpha", "beta", "delta"}));
  EXPECT_FALSE(list.SortByColumn(3));
}

TEST_F(CheckList, ARowBeyondTheTableShowsButNeverToggles) {
  make(true, 1, {{"a", kRowUnchecked}, {"b", kRowUnchecked}});
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetRow(1), nullptr);
  EXPECT_FALSE(list.SetItemToolTip(1, "tip"));
  EXPECT_FALSE(list.SetItemDescription(1, "description"));
  clickAt(onRow(1));
  clickAt(onRow(1));
  EXPECT_EQ(states(), std::vector<int16_t>{0});
  EXPECT_EQ(list.ToggleItem(1), 1);
  EXPECT_EQ(list.GetItemText(1, 0), "b");
  EXPECT_TRUE(owner.descriptions.empty());
}

TEST_F(CheckList, DisabledRowsShowTheFixedImageOnButtonFace) {
  make(true, 2, {{"a", kRowChecked}, {"b", kRowUnchecked}});
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
  ASSERT_EQ(ImageList_GetImageCount(images), 4) << "one state image per row state";
  // Each row's first column drawn as the list draws it, into memory.
  auto draw = [&](int item) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    SelectObject(dc, bitmap);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr = {list.m_hWnd, 1009, NM_CUSTOMDRAW};
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    cd.nmcd.hdc = dc;
    cd.nmcd.dwItemSpec = static_cast<UINT_PTR>(item);
    LRESULT result = 0;
    list.OnCustomDraw(&cd.nmcd.hdr, &result);
    EXPECT_EQ(result, CDRF_SKIPDEFAULT);
    return std::make_pair(dc, bitmap);
  };
  auto image = [&](int index) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
    SelectObject(dc, bitmap);
    ImageList_Draw(images, index, dc, 0, 0, ILD_NORMAL);
    return std::make_pair(dc, bitmap);
  };
  auto sameIcon = [&](HDC drawn, int item, HDC expected) {
    RECT icon{};
    list.GetItemRect(item, &icon, LVIR_ICON);
    const LONG top = icon.top + (icon.bottom - icon.top - 16) / 2;  // centred upright
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (GetPixel(drawn, icon.left + x, top + y) != GetPixel(expected, x, y)) return false;
    return true;
  };
  auto labelColour = [&](HDC drawn, int item) {
    RECT label{};
    list.GetItemRect(item, &label, LVIR_LABEL);
    return GetPixel(drawn, label.right - 3, label.top + 1);
  };
  const auto fixed = image(kRowFixed), checked = image(kRowChecked);
  auto [enabledDc, enabledBitmap] = draw(0);
  EXPECT_TRUE(sameIcon(enabledDc, 0, checked.first));
  EXPECT_EQ(labelColour(enabledDc, 0), GetSysColor(COLOR_WINDOW));
  list.EnableWindow(FALSE);
  for (int item = 0; item < 2; ++item) {
    SCOPED_TRACE(item);
    auto [dc, bitmap] = draw(item);
    EXPECT_TRUE(sameIcon(dc, item, fixed.first));
    EXPECT_EQ(labelColour(dc, item), GetSysColor(COLOR_BTNFACE));
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  for (auto [dc, bitmap] : {fixed, checked, std::make_pair(enabledDc, enabledBitmap)}) {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST_F(CheckList, LabelsHaveToolsPerCellAndTipsOfAtMostEightyCharacters) {
  make(true, 3, {{"a", kRowUnchecked}, {"b", kRowUnchecked}, {"c", kRowUnchecked}});
  const std::string longTip(100, 'x');
  ASSERT_TRUE(list.SetItemToolTip(1, (std::string(79, 't') + "END" + longTip).c_str()));
  ASSERT_TRUE(list.SetItemDescription(1, "about b"));
  struct Case {
    const char* name;
    POINT at;
    INT_PTR id;
  };
  for (const Case& c : {Case{"row 1, first column", onRow(1), 1001}, Case{"row 2, second column", onRow(2, 1), 2002},
                        Case{"row 0, third column", onRow(0, 2), 3}, Case{"below the rows", {20, kHeight - 4}, -1}}) {
    SCOPED_TRACE(c.name);
    TOOLINFOA info{};
    EXPECT_EQ(list.OnToolHitTest(c.at, &info), c.id);
    RECT client{};
    list.GetClientRect(&client);
    if (c.id != -1) {
      EXPECT_EQ(info.rect.right, client.right) << "the whole client area";
    }
  }
  // The mouse resting on row 1's label: the tip shows its text, cut, and the
  // owner shows the row's description.
  const POINT p = onRow(1);
  POINT screen = p;
  ::ClientToScreen(list.m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  MSG move{list.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), 0, screen};
  list.PreTranslateMessage(&move);
  const HWND tip = list.GetToolTipWindow();
  ASSERT_NE(tip, nullptr);
  char shown[256] = {};
  ::GetWindowTextA(tip, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), std::string(79, 't') + "E");
  EXPECT_TRUE(::IsWindowVisible(tip));
  EXPECT_EQ(owner.descriptions, std::vector<std::string>{"about b"});
  // Row 0 has no tip: nothing shows over it.
  const POINT q = onRow(0);
  screen = q;
  ::ClientToScreen(list.m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  move.lParam = MAKELPARAM(static_cast<WORD>(q.x), static_cast<WORD>(q.y));
  list.PreTranslateMessage(&move);
  EXPECT_FALSE(::IsWindowVisible(tip));
}

}  // namespace check_list_test
