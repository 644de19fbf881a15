// The report-view list and its header as a parent sees them: geometry and
// hit tests, scrolling to an item, the custom-draw stages, click, double
// click and title notifications, callback tooltips, and image lists drawn
// through their masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/commctrl.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"

namespace list_view_test {
namespace {

using namespace qv::platform;

// What the parent heard, in order.
struct Heard {
  std::vector<UINT> codes;
  std::vector<DWORD> stages;  // custom draw, with the item in the low byte of the high word
  std::vector<INT> clickedItems;
  std::vector<INT> columns;
  LRESULT answerPrePaint = CDRF_NOTIFYITEMDRAW;
  LRESULT answerItem = CDRF_NOTIFYSUBITEMDRAW;
  LRESULT answerSubItem = CDRF_DODEFAULT;
  // Row state changes asked (item, old, new) and done; rows in `refuse` keep theirs.
  std::vector<std::vector<UINT>> changing;
  std::vector<INT> changed;
  std::vector<INT> refuse;
};
Heard* heard = nullptr;

LRESULT parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY || !heard) return DefWindowProcA(window, message, wParam, lParam);
  const auto* h = reinterpret_cast<const NMHDR*>(lParam);
  heard->codes.push_back(h->code);
  if (h->code == NM_CUSTOMDRAW) {
    const auto* cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam);
    const DWORD stage = cd->nmcd.dwDrawStage;
    heard->stages.push_back(stage | (stage & CDDS_ITEM ? static_cast<DWORD>(cd->nmcd.dwItemSpec) << 8 | cd->iSubItem << 4 : 0));
    if (stage == CDDS_PREPAINT) return heard->answerPrePaint;
    if (stage == CDDS_ITEMPREPAINT) return heard->answerItem;
    return heard->answerSubItem;
  }
  if (h->code == NM_CLICK || h->code == NM_DBLCLK) heard->clickedItems.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
  if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED) {
    const auto* n = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (h->code == LVN_ITEMCHANGED) {
      heard->changed.push_back(n->iItem);
      return 0;
    }
    heard->changing.push_back({static_cast<UINT>(n->iItem), n->uOldState, n->uNewState, n->uChanged});
    return std::find(heard->refuse.begin(), heard->refuse.end(), n->iItem) != heard->refuse.end();
  }
  if (h->code == LVN_COLUMNCLICK) heard->columns.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iSubItem);
  return 0;
}

class ListView : public ::testing::Test {
 protected:
  ScopedMachine machine;
  Heard h;
  HWND parent = nullptr;
  HWND list = nullptr;

  void SetUp() override {
    heard = &h;
    WNDCLASSA c{};
    c.lpfnWndProc = &parentProcedure;
    c.lpszClassName = "ListViewTestParent";
    RegisterClassA(&c);
    parent = CreateWindowExA(0, "ListViewTestParent", "parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 200, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(1009)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    addColumn(0, 120, "Name");
    addColumn(1, 60, "Size");
  }
  void TearDown() override {
    DestroyWindow(parent);
    UnregisterClassA("ListViewTestParent", nullptr);
    heard = nullptr;
  }

  void addColumn(int at, int width, const char* title) {
    LVCOLUMNA col{LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, width, const_cast<LPSTR>(title), 0, at};
    ASSERT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)), at);
  }
  int addItem(const char* text, const char* second = nullptr) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = 1000;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = 0;
    const int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (second) {
      LVITEMA sub{};
      sub.iSubItem = 1;
      sub.pszText = const_cast<LPSTR>(second);
      SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
    return at;
  }
  RECT itemRect(int item, int part) {
    RECT r{part, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  LVHITTESTINFO hit(POINT p, UINT message = LVM_SUBITEMHITTEST) {
    LVHITTESTINFO info{p, 0, -1, 0};
    SendMessageA(list, message, 0, reinterpret_cast<LPARAM>(&info));
    return info;
  }
  std::string text(int item, int sub) {
    char buffer[64] = {};
    LVITEMA in{};
    in.iSubItem = sub;
    in.pszText = buffer;
    in.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&in));
    return buffer;
  }
};

TEST_F(ListView, RowsLieUnderTheHeaderAndHitTestsFindTheirParts) {
  for (const char* name : {"alpha", "beta", "gamma"}) addItem(name, "12");
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(text(1, 0), "beta");
  EXPECT_EQ(text(1, 1), "12");

  const RECT first = itemRect(0, LVIR_BOUNDS), second = itemRect(1, LVIR_BOUNDS);
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  RECT headerRect{};
  GetClientRect(header, &headerRect);
  EXPECT_EQ(first.top, headerRect.bottom) << "the first row starts under the titles";
  EXPECT_EQ(second.top, first.bottom);
  EXPECT_EQ(first.right, 180) << "a row is as wide as its columns";
  // Without an image list the label takes the whole first column.
  EXPECT_EQ(itemRect(0, LVIR_LABEL).right, 120);

  const LONG middle = (second.top + second.bottom) / 2;
  struct Case {
    const char* name;
    POINT p;
    INT item, subItem;
    UINT flags;
  };
  for (const Case& c : {Case{"label of row 1", {30, middle}, 1, 0, LVHT_ONITEMLABEL},
                        Case{"second column of row 1", {150, middle}, 1, 1, LVHT_ONITEMLABEL},
                        Case{"right of the columns", {190, middle}, -1, 0, LVHT_NOWHERE},
                        Case{"below the rows", {30, 95}, -1, 0, LVHT_NOWHERE}}) {
    SCOPED_TRACE(c.name);
    const LVHITTESTINFO info = hit(c.p);
    EXPECT_EQ(info.iItem, c.item);
    EXPECT_EQ(info.iSubItem, c.subItem);
    EXPECT_EQ(info.flags, c.flags);
  }
}

TEST_F(ListView, EnsureVisibleMovesTheTopIndexByWholePages) {
  for (int i = 0; i < 20; ++i) addItem(("row " + std::to_string(i)).c_str());
  const INT page = static_cast<INT>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 20);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 0);
  SendMessageA(list, LVM_ENSUREVISIBLE, 15, FALSE);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 15 - page + 1) << "the item ends up on the last line";
  const RECT r = itemRect(15, LVIR_BOUNDS);
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_LE(r.bottom, client.bottom);
  EXPECT_EQ(hit({10, (r.top + r.bottom) / 2}).iItem, 15);
  SendMessageA(list, LVM_ENSUREVISIBLE, 2, FALSE);
  EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 2);
}

TEST_F(ListView, CustomDrawAsksPerItemAndPerSubItemWhenTold) {
  addItem("alpha", "1");
  addItem("beta", "2");
  struct Case {
    const char* name;
    LRESULT prePaint, item;
    std::vector<DWORD> stages;
  };
  const DWORD item = CDDS_ITEMPREPAINT, sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  for (const Case& c : {Case{"nothing asked", CDRF_DODEFAULT, CDRF_DODEFAULT, {CDDS_PREPAINT}},
                        Case{"items", CDRF_NOTIFYITEMDRAW, CDRF_DODEFAULT, {CDDS_PREPAINT, item, item | 1u << 8}},
                        Case{"sub-items",
                             CDRF_NOTIFYITEMDRAW,
                             CDRF_NOTIFYSUBITEMDRAW,
                             {CDDS_PREPAINT, item, sub, sub | 1u << 4, item | 1u << 8, sub | 1u << 8, sub | 1u << 8 | 1u << 4}}}) {
    SCOPED_TRACE(c.name);
    h.answerPrePaint = c.prePaint;
    h.answerItem = c.item;
    h.stages.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    EXPECT_EQ(h.stages, c.stages);
  }
}

TEST_F(ListView, ClicksOnRowsAndTitlesReachTheParent) {
  addItem("alpha");
  addItem("beta");
  const RECT second = itemRect(1, LVIR_LABEL);
  const LPARAM at = MAKELPARAM(static_cast<WORD>(second.left + 5), static_cast<WORD>(second.top + 3));
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  // Below the rows: a click on nothing.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 95));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 95));
  EXPECT_EQ(h.clickedItems, (std::vector<INT>{1, 1, -1}));

  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 3));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(150, 3));
  EXPECT_EQ(h.columns, (std::vector<INT>{1}));
}

// A reader that knows only the messages (the dialog host's record of a
// screen) gets each row whole: the W forms give the texts as the list keeps
// them, cut to the buffer and ended, and a row or column it lacks reads empty.
TEST_F(ListView, TheWFormsGiveTheRowsAsKept) {
  addItem("caf\xE9", "12 KB");
  addItem("second");
  LVITEMA select{};
  select.state = select.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));

  struct Read {
    const char* name;
    INT item, subItem, size;
    std::u16string want;
    LRESULT copied;
  };
  const Read reads[] = {
      {"the label, beyond the code page's bytes", 0, 0, 16, u"caf\u00E9", 4},
      {"a sub-item", 0, 1, 16, u"12 KB", 5},
      {"cut to the buffer, the end kept", 0, 1, 3, u"12", 2},
      {"a buffer of one unit holds the end alone", 0, 0, 1, u"", 0},
      {"a column the row never set", 1, 1, 16, u"", 0},
      {"a row past the last", 2, 0, 16, u"", 0},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    std::u16string buffer(16, u'#');
    LVITEMW in{};
    in.iSubItem = r.subItem;
    in.pszText = buffer.data();
    in.cchTextMax = r.size;
    buffer[0] = 0;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r.item), reinterpret_cast<LPARAM>(&in)), r.copied);
    EXPECT_EQ(std::u16string(buffer.c_str()), r.want);
  }

  LVITEMW row{};
  row.mask = LVIF_IMAGE | LVIF_STATE;
  row.iItem = 1;
  row.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)));
  EXPECT_EQ(row.iImage, 0);
  EXPECT_EQ(row.state, LVIS_SELECTED);
  row.iItem = 2;
  EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(ListView, TheParentIsAskedBeforeARowChangesAndMayRefuse) {
  for (const char* name : {"alpha", "beta", "gamma"}) addItem(name);
  const auto press = [&](int row) {
    const RECT r = itemRect(row, LVIR_LABEL);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3));
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
  };
  const auto selected = [&] { return SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); };
  const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
  press(0);
  EXPECT_EQ(h.changing, (std::vector<std::vector<UINT>>{{0, 0, both, LVIF_STATE}}));
  EXPECT_EQ(h.changed, std::vector<INT>{0});

  h.changing.clear();
  h.changed.clear();
  h.refuse = {2};
  press(2);
  EXPECT_EQ(h.changing, (std::vector<std::vector<UINT>>{{0, both, 0, LVIF_STATE}, {2, 0, both, LVIF_STATE}}));
  EXPECT_EQ(h.changed, std::vector<INT>{0}) << "the refused row keeps its state, the other change stands";
  EXPECT_EQ(selected(), -1);

  h.changing.clear();
  h.changed.clear();
  h.refuse = {};
  LVITEMA state{};
  state.state = both;
  state.stateMask = both;
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(h.changing, (std::vector<std::vector<UINT>>{{1, 0, both, LVIF_STATE}})) << "an unchanged row is not asked";
  EXPECT_EQ(selected(), 1);
  h.refuse = {2};
  SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(selected(), -1) << "the row left gave up its selection, the row moved to refused it";
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), 0);
}

// The tool's window answers TTN_NEEDTEXTA with the text for the tool's id.
std::vector<UINT_PTR>* askedIds = nullptr;
LRESULT toolOwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TTN_NEEDTEXTA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    askedIds->push_back(info->hdr.idFrom);
    std::snprintf(info->szText, sizeof info->szText, "tip %u", static_cast<unsigned>(info->hdr.idFrom));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ListView, ACallbackToolAsksItsWindowForTheText) {
  std::vector<UINT_PTR> ids;
  askedIds = &ids;
  WNDCLASSA c{};
  c.lpfnWndProc = &toolOwnerProcedure;
  c.lpszClassName = "ToolOwner";
  RegisterClassA(&c);
  HWND owner = CreateWindowExA(0, "ToolOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, parent, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  TOOLINFOA tool{sizeof(TOOLINFOA), 0, owner, 2001, {0, 0, 100, 50}, nullptr, LPSTR_TEXTCALLBACKA, 0, nullptr};
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  MSG move{owner, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}};
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  EXPECT_EQ(ids, (std::vector<UINT_PTR>{2001}));
  char shown[32] = {};
  GetWindowTextA(tip, shown, sizeof shown);
  EXPECT_STREQ(shown, "tip 2001");
  EXPECT_TRUE(IsWindowVisible(tip));
  DestroyWindow(tip);
  DestroyWindow(owner);
  UnregisterClassA("ToolOwner", nullptr);
  askedIds = nullptr;
}

TEST_F(ListView, ImageListsCutAStripAndDrawThroughTheMask) {
  constexpr COLORREF kKey = RGB(255, 0, 255), kInk = RGB(0, 128, 0), kPaper = RGB(10, 20, 30);
  HDC source = CreateCompatibleDC(nullptr);
  HBITMAP strip = CreateBitmap(40, 16, 1, 32, nullptr);  // two whole images and a narrow rest
  HGDIOBJ old = SelectObject(source, strip);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) SetPixel(source, x, y, (x % 16) < 8 ? kInk : kKey);
  SelectObject(source, old);
  DeleteDC(source);

  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 4, 1);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_AddMasked(images, strip, kKey), 0);
  EXPECT_EQ(ImageList_GetImageCount(images), 2) << "the part narrower than an image is dropped";

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(32, 16, 1, 32, nullptr);
  old = SelectObject(dc, target);
  RECT all{0, 0, 32, 16};
  HBRUSH paper = CreateSolidBrush(kPaper);
  FillRect(dc, &all, paper);
  EXPECT_TRUE(ImageList_Draw(images, 1, dc, 4, 0, ILD_TRANSPARENT));
  EXPECT_FALSE(ImageList_Draw(images, 2, dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 4, 5), kInk);
  EXPECT_EQ(GetPixel(dc, 11, 5), kInk);
  EXPECT_EQ(GetPixel(dc, 12, 5), kPaper) << "masked pixels leave what was there";
  EXPECT_EQ(GetPixel(dc, 2, 5), kPaper);

  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  addItem("alpha");
  const RECT icon = itemRect(0, LVIR_ICON), label = itemRect(0, LVIR_LABEL);
  EXPECT_EQ(icon.right - icon.left, 16);
  EXPECT_GE(label.left, icon.right) << "the label lies beside the image";
  EXPECT_EQ(hit({icon.left + 2, icon.top + 2}, LVM_HITTEST).flags, LVHT_ONITEMICON);

  SelectObject(dc, old);
  DeleteObject(paper);
  DeleteObject(target);
  DeleteObject(strip);
  DeleteDC(dc);
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  EXPECT_TRUE(ImageList_Destroy(images));
  EXPECT_FALSE(ImageList_Destroy(images));
}

}  // namespace
}  // namespace list_view_test
