// The edit's text block and lines, the combo box's choices, the list box
// without selection, and the animation control's clips on the clock, with
// the clip reader refusing what does not hold together.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "avi_writer.h"
#include "platform/gdi.h"
#include "platform/heap.h"
#include "platform/lasterror.h"
#include "platform/commctrl.h"
#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"
#include "comctl32/avi_reader.h"

namespace controls_test {
namespace {

using namespace qv::platform;
namespace writer = qv::tools::avi;

std::vector<WORD> notifications;
HWND destroyOnNotice = nullptr;  // a child the parent destroys when it hears from it
LRESULT recordingParent(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    notifications.push_back(HIWORD(wParam));
    if (destroyOnNotice && reinterpret_cast<HWND>(lParam) == destroyOnNotice) DestroyWindow(std::exchange(destroyOnNotice, nullptr));
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

class Controls : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HWND parent = nullptr;

  void SetUp() override {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 14;
    clock::stopClockAt(now);
    WNDCLASSA c{};
    c.lpfnWndProc = &recordingParent;
    c.lpszClassName = "ControlsTestParent";
    RegisterClassA(&c);
    parent = CreateWindowExA(0, "ControlsTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    notifications.clear();
    destroyOnNotice = nullptr;
  }
  void TearDown() override {
    destroyOnNotice = nullptr;
    if (IsWindow(parent)) DestroyWindow(parent);
    UnregisterClassA("ControlsTestParent", nullptr);
    clock::runClock();
  }
  HWND child(const char* cls, DWORD style, INT w, INT h, int id = 7) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  static std::string text(HWND w) {
    char buffer[512] = {};
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
  }
  static void key(HWND w, INT k) { SendMessageA(w, WM_KEYDOWN, static_cast<WPARAM>(k), 0); }
  static void pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
};

HLOCAL blockWith(const std::string& bytes) {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes.size());
  void* p = LocalLock(block);
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(p));
  LocalUnlock(block);
  return block;
}

TEST_F(Controls, AnEditTakesAMoveableBlockAsItsTextUpToItsNulAndFreesItWithItself) {
  HWND edit = child("EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 200, 100);
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "before");
  // The program frees the block the control had, then hands it its own.
  HLOCAL old = reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(LocalLock(old))), "before");
  LocalUnlock(old);
  EXPECT_EQ(LocalFree(old), nullptr);
  HLOCAL block = blockWith(std::string("First line\r\nSecond line\0not shown", 34));
  SendMessageA(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(block), 0);
  EXPECT_EQ(text(edit), "First line\r\nSecond line");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0)), block);
  // A block without a NUL is read to its end, never past it.
  HLOCAL unterminated = blockWith("abc");
  SendMessageA(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(unterminated), 0);
  EXPECT_EQ(text(edit), "abc");
  EXPECT_EQ(LocalFree(block), nullptr);
  // The control frees its block with itself.
  DestroyWindow(edit);
  EXPECT_EQ(LocalFree(unterminated), unterminated);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Controls, AMultiLineEditWrapsAtWordsAndScrollsWithinItsLines) {
  HWND edit = child("EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, 160, 80);
  std::string lines;
  for (int k = 0; k < 30; ++k) lines += "line " + std::to_string(k) + "\r\n";
  lines += "last";
  SetWindowTextA(edit, lines.c_str());
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 31);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  key(edit, VK_DOWN);
  key(edit, VK_DOWN);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  key(edit, VK_UP);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  // Scrolled past the end it stops with the last line at the bottom.
  SendMessageA(edit, EM_LINESCROLL, 0, 1000);
  const LRESULT last = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(last, 20);
  EXPECT_LT(last, 31);
  SendMessageA(edit, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // One long paragraph wraps into several lines at its blanks.
  SetWindowTextA(edit, "a sentence long enough to need more than one line in a narrow box");
  EXPECT_GT(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(Controls, ASingleLineEditReportsEveryChange) {
  HWND edit = child("EDIT", ES_AUTOHSCROLL, 160, 22);
  SetWindowTextA(edit, "C:");
  SendMessageA(edit, WM_CHAR, 'x', 0);
  SendMessageA(edit, WM_CHAR, '\b', 0);
  EXPECT_EQ(text(edit), "C:");
  EXPECT_EQ(notifications, (std::vector<WORD>{EN_CHANGE, EN_CHANGE, EN_CHANGE}));
  // Read-only: typing changes nothing and reports nothing.
  SetWindowLongA(edit, GWL_STYLE, static_cast<LONG>(GetWindowLongA(edit, GWL_STYLE) | ES_READONLY));
  notifications.clear();
  SendMessageA(edit, WM_CHAR, 'x', 0);
  EXPECT_TRUE(notifications.empty());
}

TEST_F(Controls, AComboConfirmsChoicesMadeInItsListOrWithItsArrows) {
  HWND combo = child("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 120, 150);
  for (const char* t : {"English", "Deutsch", "Francais"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  const LRESULT field = SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  EXPECT_GT(field, 0);
  EXPECT_LE(field, 150);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), 120);
  SendMessageA(combo, CB_SETDROPPEDWIDTH, 180, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), 180);

  struct Case {
    const char* name;
    bool extended;
    std::vector<INT> keys;
    INT selection;
    std::vector<WORD> notified;
  };
  const Case cases[] = {
      {"closed arrows choose", false, {VK_DOWN}, 1, {CBN_SELCHANGE, CBN_SELENDOK}},
      {"extended: down opens", true, {VK_DOWN}, 0, {CBN_DROPDOWN}},
      {"open list: Enter confirms", true, {VK_DOWN, VK_DOWN, VK_RETURN}, 1,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
      {"open list: Escape cancels", true, {VK_F4, VK_ESCAPE}, 0, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(combo, CB_SETEXTENDEDUI, c.extended, 0);
    notifications.clear();
    for (INT k : c.keys) key(combo, k);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selection);
    EXPECT_EQ(notifications, c.notified);
  }
  // A click on the third row of the open list chooses it and closes the list.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SetFocus(combo);
  notifications.clear();
  const LONG row = static_cast<LONG>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  SendMessageA(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, static_cast<WORD>(field + 1 + 2 * row + row / 2)));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(notifications, (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Controls, ASortedComboPlacesAddedTextsAndACapitalEditRaisesTypedLetters) {
  HWND combo = child("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, 120, 150);
  for (const char* t : {"USB001", "lpt1:", "FILE:", "LPT2:"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  // Inserting at a place keeps that place, sorted or not.
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("ZZZ"));
  std::vector<std::string> items;
  for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
    char t[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
    items.emplace_back(t);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"ZZZ", "FILE:", "lpt1:", "LPT2:", "USB001"}));
  SendMessageA(combo, CB_SETHORIZONTALEXTENT, 77, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETHORIZONTALEXTENT, 0, 0), 77);

  HWND edit = child("EDIT", ES_UPPERCASE | ES_AUTOHSCROLL, 120, 22, 8);
  SetWindowTextA(edit, "ab");
  for (char c : std::string("cD1-z")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
  EXPECT_EQ(text(edit), "abCD1-Z");
}

TEST_F(Controls, AListViewColumnFitsItsTitleWhenAsked) {
  HWND list = child("SysListView32", LVS_REPORT, 300, 120);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = 5;
  column.pszText = const_cast<LPSTR>("A rather long column title");
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<LPSTR>("x");
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE), 0));
  const LRESULT textWide = SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0);
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER), 0));
  const LRESULT titleWide = SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0);
  EXPECT_GT(textWide, 0);
  EXPECT_GT(titleWide, textWide);
}

TEST_F(Controls, AListBoxWithoutSelectionScrollsItsLinesAndKeepsItsExtent) {
  HWND list = child("LISTBOX", LBS_NOSEL | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL, 120, 60);
  for (int k = 0; k < 12; ++k) {
    const std::string t = "Item " + std::to_string(k);
    EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str())), k);
  }
  char buffer[32] = {};
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 11, reinterpret_cast<LPARAM>(buffer)), 7);
  EXPECT_STREQ(buffer, "Item 11");
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(notifications.empty());
  key(list, VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);

  // With selection a click chooses the line under it.
  HWND chooser = child("LISTBOX", LBS_NOTIFY, 120, 60, 8);
  for (const char* t : {"one", "two"}) SendMessageA(chooser, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  const LONG row = static_cast<LONG>(SendMessageA(chooser, LB_GETITEMHEIGHT, 0, 0));
  SendMessageA(chooser, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(1 + row + row / 2)));
  EXPECT_EQ(SendMessageA(chooser, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(notifications, std::vector<WORD>{LBN_SELCHANGE});
}

TEST_F(Controls, EachControlKeepsItsStateInARecordOfItsOwnWindow) {
  struct Case {
    const char* className;
    DWORD style;
    void (*change)(HWND);
    LRESULT (*read)(HWND);
    LRESULT fresh, changed;
  };
  static const HANDLE picture = LoadIconW(nullptr, IDI_APPLICATION);
  const Case cases[] = {
      {"Button", BS_AUTOCHECKBOX, [](HWND c) { SendMessageA(c, BM_CLICK, 0, 0); },
       [](HWND c) { return SendMessageA(c, BM_GETCHECK, 0, 0); }, BST_UNCHECKED, BST_CHECKED},
      {"Button", BS_PUSHBUTTON, [](HWND c) { SendMessageA(c, BM_SETSTATE, TRUE, 0); },
       [](HWND c) { return SendMessageA(c, BM_GETSTATE, 0, 0); }, 0, BST_PUSHED},
      {"ComboBox", CBS_DROPDOWNLIST,
       [](HWND c) {
         for (const char* t : {"a", "b"}) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
         SendMessageA(c, CB_SETCURSEL, 1, 0);
       },
       [](HWND c) { return SendMessageA(c, CB_GETCURSEL, 0, 0); }, CB_ERR, 1},
      {"ListBox", 0,
       [](HWND c) {
         for (const char* t : {"a", "b", "c"}) SendMessageA(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
       },
       [](HWND c) { return SendMessageA(c, LB_GETCOUNT, 0, 0); }, 0, 3},
      {"Edit", ES_AUTOHSCROLL,
       [](HWND c) {
         SendMessageA(c, EM_LIMITTEXT, 2, 0);
         SetWindowTextA(c, "abcdef");
       },
       [](HWND c) { return static_cast<LRESULT>(GetWindowTextLengthA(c)); }, 0, 2},
      {"Static", SS_ICON, [](HWND c) { SendMessageA(c, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0); },
       [](HWND c) { return SendMessageA(c, STM_GETICON, 0, 0); }, 0, reinterpret_cast<LRESULT>(picture)},
      {WC_IPADDRESSA, 0,
       [](HWND c) {
         for (char k : std::string("10.1")) SendMessageA(c, WM_CHAR, static_cast<WPARAM>(k), 0);
       },
       [](HWND c) {
         DWORD address = 0;
         SendMessageA(c, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
         return static_cast<LRESULT>(address);
       },
       0, MAKEIPADDRESS(10, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.style));
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, c.className, &info));
    EXPECT_EQ(info.cbWndExtra, static_cast<INT>(sizeof(LONG_PTR)));
    HWND one = child(c.className, c.style, 120, 60, 11), other = child(c.className, c.style, 120, 60, 12);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(GetWindowLongPtrA(one, 0), 0) << "the record in the extra bytes";
    EXPECT_NE(GetWindowLongPtrA(one, 0), GetWindowLongPtrA(other, 0));
    c.change(one);
    EXPECT_EQ(c.read(one), c.changed);
    EXPECT_EQ(c.read(other), c.fresh);
    DestroyWindow(one);
    EXPECT_EQ(c.read(one), 0) << "a destroyed control answers nothing";
    EXPECT_EQ(c.read(other), c.fresh);
    DestroyWindow(other);
  }
}

WNDPROC radioBehind = nullptr;
std::vector<WPARAM> checksSeen;
LRESULT watchingRadio(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETCHECK) checksSeen.push_back(wParam);
  return CallWindowProcA(radioBehind, w, message, wParam, lParam);
}

TEST_F(Controls, RadioButtonsOfAGroupTellEachOtherTheirChecks) {
  // Two groups: ids 1 to 3, and 4 on its own.
  std::vector<HWND> radios;
  for (INT id = 1; id <= 4; ++id)
    radios.push_back(child("Button", BS_AUTORADIOBUTTON | (id == 1 || id == 4 ? WS_GROUP : 0), 80, 20, id));
  radioBehind = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(radios[2], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchingRadio)));
  checksSeen.clear();
  const auto checks = [&] {
    std::vector<LRESULT> out;
    for (HWND r : radios) out.push_back(SendMessageA(r, BM_GETCHECK, 0, 0));
    return out;
  };
  SendMessageA(radios[3], BM_CLICK, 0, 0);
  SendMessageA(radios[0], BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
  // The range's buttons are told by their message, so a subclass sees it.
  EXPECT_TRUE(CheckRadioButton(parent, 1, 3, 3));
  EXPECT_EQ(checks(), (std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED}));
  EXPECT_EQ(checksSeen, std::vector<WPARAM>{BST_CHECKED});
  SendMessageA(radios[1], BM_CLICK, 0, 0);
  EXPECT_EQ(checks(), (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_FALSE(CheckRadioButton(reinterpret_cast<HWND>(0x7fff0001), 1, 3, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Controls, AControlItsParentDestroysOnHearingFromItEndsItsWorkUnharmed) {
  struct Case {
    const char* name;
    const char* className;
    DWORD style;
    void (*prepare)(HWND);
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"button clicked", "Button", BS_AUTOCHECKBOX, [](HWND) {}, BM_CLICK, 0},
      {"combo closed with Enter", "ComboBox", CBS_DROPDOWNLIST,
       [](HWND c) {
         for (const char* t : {"a", "b"}) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
         SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
       },
       WM_KEYDOWN, VK_RETURN},
      {"list line chosen", "ListBox", LBS_NOTIFY,
       [](HWND c) {
         for (const char* t : {"a", "b"}) SendMessageA(c, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
         SendMessageA(c, LB_SETCURSEL, 0, 0);
       },
       WM_KEYDOWN, VK_DOWN},
      {"edit typed in", "Edit", ES_AUTOHSCROLL, [](HWND c) { SendMessageA(c, EM_GETHANDLE, 0, 0); }, WM_CHAR, 'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = child(c.className, c.style, 120, 80);
    ASSERT_NE(control, nullptr);
    c.prepare(control);
    destroyOnNotice = control;
    SendMessageA(control, c.message, c.wParam, 0);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(destroyOnNotice, nullptr);
  }
}

// Frames of one colour each, told apart by their colour.
constexpr uint32_t kFrameColours[] = {0x102030, 0x204060, 0x306090, 0x4080C0, 0x50A0F0, 0x60C020, 0x70E050, 0x801080};
constexpr uint32_t kClipWidth = 6, kClipHeight = 4;

std::vector<writer::Frame> clipFrames() {
  std::vector<writer::Frame> frames;
  for (uint32_t colour : kFrameColours) {
    writer::Frame f(kClipWidth * kClipHeight, colour);
    f[0] = 0x00FF00;  // the upper-left pixel: see-through in a transparent control
    frames.push_back(f);
  }
  return frames;
}

COLORREF asColorref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The pixel of the control's picture at (x, y), painted into a context of its own.
COLORREF shown(HWND animation, INT x, INT y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(32, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageA(animation, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return c;
}

TEST_F(Controls, AnAnimationPlaysItsClipOnTheClockAndRepeatsAsAsked) {
  const std::vector<uint8_t> clip = writer::writeClip({kClipWidth, kClipHeight, 40000, 24}, clipFrames());
  machine.writeFile("C:\\media\\clip.avi", clip);
  HWND animation = child(ANIMATE_CLASSA, ACS_TRANSPARENT, 100, 100);
  ASSERT_NE(animation, nullptr);
  ASSERT_TRUE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>("C:\\media\\clip.avi")));
  RECT r{};
  GetClientRect(animation, &r);
  EXPECT_EQ(r.right, static_cast<LONG>(kClipWidth));
  EXPECT_EQ(r.bottom, static_cast<LONG>(kClipHeight));
  EXPECT_EQ(shown(animation, 2, 2), asColorref(kFrameColours[0]));
  // The see-through colour shows what the parent paints behind.
  EXPECT_EQ(shown(animation, 0, 0), GetSysColor(COLOR_BTNFACE));

  ASSERT_TRUE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
  EXPECT_EQ(notifications, std::vector<WORD>{ACN_START});
  for (size_t k = 1; k <= 10; ++k) {
    clock::advance(40);
    pump();
    EXPECT_EQ(shown(animation, 2, 2), asColorref(kFrameColours[k % 8])) << "tick " << k;
  }
  EXPECT_TRUE(SendMessageA(animation, ACM_ISPLAYING, 0, 0));

  // Two passes over frames 2 to 4, then it stops on the last.
  notifications.clear();
  ASSERT_TRUE(SendMessageA(animation, ACM_PLAY, 2, MAKELPARAM(2, 4)));
  EXPECT_EQ(shown(animation, 2, 2), asColorref(kFrameColours[2]));
  for (int k = 0; k < 8; ++k) {
    clock::advance(40);
    pump();
  }
  EXPECT_EQ(shown(animation, 2, 2), asColorref(kFrameColours[4]));
  EXPECT_FALSE(SendMessageA(animation, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(notifications, (std::vector<WORD>{ACN_START, ACN_STOP}));
  // Frames the clip lacks are refused.
  EXPECT_FALSE(SendMessageA(animation, ACM_PLAY, 1, MAKELPARAM(3, 8)));

  // A missing or broken clip leaves the control empty.
  EXPECT_FALSE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>("C:\\media\\missing.avi")));
  machine.writeFile("C:\\media\\cut.avi", std::vector<uint8_t>(clip.begin(), clip.begin() + 200));
  EXPECT_FALSE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>("C:\\media\\cut.avi")));
  EXPECT_FALSE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
}

TEST(AviClip, ReadsFramesOfEightAndTwentyFourBits) {
  const auto frames = clipFrames();
  for (uint16_t bits : {uint16_t{8}, uint16_t{24}}) {
    SCOPED_TRACE(bits);
    const std::vector<uint8_t> bytes = writer::writeClip({kClipWidth, kClipHeight, 125000, bits}, frames);
    const avi::ReadResult r = avi::readClip(bytes.data(), bytes.size());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.clip.width, kClipWidth);
    EXPECT_EQ(r.clip.microsPerFrame, 125000u);
    ASSERT_EQ(r.clip.frames.size(), 8u);
    // Row 0 is the top: its first pixel is the green corner, stored blue, green, red.
    EXPECT_EQ(r.clip.frames[3][0], 0x00);
    EXPECT_EQ(r.clip.frames[3][1], 0xFF);
    EXPECT_EQ(r.clip.frames[3][4 * 5 + 2], 0x40);
  }
}

// Offsets in the writer's 24-bit clip (RIFF header, hdrl with avih and one
// strl, then movi).
constexpr size_t kRiffSize = 4, kStrfSize = 168, kWidthAt = 176, kBitsAt = 186, kCompressionAt = 188, kMoviSize = 216,
                 kFirstFrameSize = 228;

TEST(AviClip, RefusesWhatDoesNotHoldTogether) {
  const std::vector<uint8_t> good = writer::writeClip({kClipWidth, kClipHeight, 40000, 24}, clipFrames());
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)); };
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Bad cases[] = {
      {"empty", {}, "not a RIFF AVI"},
      {"wave file", patched(8, 0x45564157), "not a RIFF AVI"},
      {"RIFF size past the file", patched(kRiffSize, 0x7FFFFFF0), "the RIFF chunk declares"},
      {"cut inside a frame", cut(good.size() - 7), "declares"},
      {"list size past its parent", patched(kMoviSize, 0x00FFFFFF), "declares"},
      {"frame shorter than its rows", patched(kFirstFrameSize, 10), "frame 0 has 10 bytes"},
      {"compressed frames", patched(kCompressionAt, 1), "compression 1"},
      {"sixteen bits", patched(kBitsAt, 16), "16 bits"},
      {"zero width", patched(kWidthAt, 0), "frame size 0 x"},
      {"huge width", patched(kWidthAt, 100000), "outside 1 to 4096"},
      {"format cut short", patched(kStrfSize, 12), "the stream format has 12 bytes"},
      {"no frames", cut(kMoviSize + 8), "declares"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const avi::ReadResult r = avi::readClip(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace controls_test
