// The window model as a program's framework uses it: classes and frames,
// the message loop, subclassing, modeless dialogs and their keyboard,
// z-order and activation, mouse input, FindWindow from another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/machine/dialog_host.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/sync.h"
#include "platform/testing/switches.h"
#include "platform/commctrl.h"
#include "platform/user_driver.h"
#include "platform/window.h"
#include "tests/support/child_process.h"

namespace window_model_test {
namespace {

using namespace qv::platform;

// What a test window's procedure saw, in order.
struct Journal;
Journal* journal = nullptr;
// The procedures write to the journal of the test that runs, and to none
// once it ended, also when it failed.
struct Journal {
  Journal() { journal = this; }
  ~Journal() { journal = nullptr; }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  std::vector<UINT> messages;
  std::vector<WPARAM> commands;  // WM_COMMAND wParams
  std::string lastText;          // WM_SETTEXT as the ANSI procedure got it
};

LRESULT frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (journal) {
    journal->messages.push_back(message);
    if (message == WM_COMMAND) journal->commands.push_back(wParam);
    if (message == WM_SETTEXT && lParam) journal->lastText = reinterpret_cast<const char*>(lParam);
  }
  if (message == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcA(window, message, wParam, lParam);
}

ATOM registerFrame(const char* name, HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) {
  WNDCLASSA c{};
  c.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  c.lpfnWndProc = &frameProcedure;
  c.hbrBackground = background;
  c.lpszClassName = name;
  return RegisterClassA(&c);
}

// Handles what is queued now, then returns (the script does not act: no window is driven by one).
void drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<INT>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

TEST(WindowModel, FramesKeepTheirStylesAndAFixedNonClientExtra) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Keep"), 0);
  EXPECT_EQ(registerFrame("QvFrame Keep"), 0) << "a class is registered once";
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  struct Case {
    DWORD style, exStyle;
  };
  const Case cases[] = {{WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW | WS_EX_LAYOUTRTL},
                        {WS_POPUP, 0},
                        {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE}};
  RECT firstExtra{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND w = CreateWindowExA(c.exStyle, "qvframe keep", "Frame", c.style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), c.style) << "not visible yet, style as given";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)), c.exStyle) << "right-to-left kept, not mirrored";
    RECT window, client;
    ASSERT_TRUE(GetWindowRect(w, &window));
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(window.left, 10);
    EXPECT_EQ(window.right - window.left, 300);
    // A frame is its client size plus what AdjustWindowRectEx adds for the style.
    RECT adjusted{0, 0, client.right, client.bottom};
    ASSERT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle));
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);
    if (c.style == (WS_CAPTION | WS_SYSMENU)) firstExtra = {0, 0, 300 - client.right, 200 - client.bottom};
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, 10 + (-adjusted.left));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
  }
  EXPECT_EQ(firstExtra.right, 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(firstExtra.bottom, 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
}

TEST(WindowModel, TheScreenSizeIsAMachineSetting) {
  ScopedMachine machine;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  screen::setScreenSize(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  screen::setScreenSize(0, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), nullptr);
  EXPECT_EQ(GetSysColorBrush(999), nullptr);
}

TEST(WindowModel, TheLoopDeliversInOrderAnswersOtherThreadsAndEndsOnQuit) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Loop"), 0);
  Journal seen;
  HWND w = CreateWindowExA(0, "QvFrame Loop", "Loop", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  seen.messages.clear();
  ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(w, WM_USER + 2, 0, 0));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1) << "PM_NOREMOVE leaves it queued";
  // Another thread sends while this one waits in GetMessage; its texts are
  // code page 1252 bytes for this ANSI class.
  LRESULT answer = 0;
  std::thread other([&] {
    answer = SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"\u00E4 und \u00FC"));
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  std::vector<UINT> posted;
  BOOL got;
  while ((got = GetMessageA(&m, nullptr, 0, 0)) > 0) {
    if (m.message >= WM_USER || m.message == WM_CLOSE) posted.push_back(m.message);
    DispatchMessageA(&m);
  }
  other.join();
  EXPECT_EQ(got, FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(posted, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_CLOSE}));
  EXPECT_EQ(answer, TRUE);
  EXPECT_EQ(seen.lastText, "\xE4 und \xFC");
  EXPECT_FALSE(IsWindow(w)) << "WM_CLOSE destroys through DefWindowProc";
  // Destroy sends WM_DESTROY before WM_NCDESTROY, the last message.
  auto destroy = std::find(seen.messages.begin(), seen.messages.end(), WM_DESTROY);
  ASSERT_NE(destroy, seen.messages.end());
  EXPECT_EQ(seen.messages.back(), WM_NCDESTROY);
  journal = nullptr;
}

LRESULT subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(window, "old"));
  if (message == WM_GETDLGCODE) return 0x7777;  // ours, not the button's
  return CallWindowProcA(old, window, message, wParam, lParam);
}

TEST(WindowModel, SubclassedControlsKeepTheirClassBehindTheNewProcedure) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Sub"), 0);
  Journal seen;
  HWND frame = CreateWindowExA(0, "QvFrame Sub", "Sub", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Caf\xE9", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, frame,
                                reinterpret_cast<HMENU>(1005), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  const LONG_PTR old = SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProcedure));
  ASSERT_NE(old, 0);
  SetPropA(button, "old", reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), 0x7777);
  char text[16] = {};
  EXPECT_EQ(GetWindowTextA(button, text, sizeof text), 4);
  EXPECT_STREQ(text, "Caf\xE9") << "the button's own text handling behind the subclass";
  SendMessageA(button, BM_CLICK, 0, 0);
  ASSERT_EQ(seen.commands.size(), 1u);
  EXPECT_EQ(seen.commands[0], MAKEWPARAM(1005, BN_CLICKED));
  journal = nullptr;
  DestroyWindow(frame);
  drain();
}

// A child dialog with a progress bar and an icon static, from a module's template.
struct DialogSeen {
  std::vector<WPARAM> commands;
  HWND initFocus = nullptr;
};
DialogSeen* dialogSeen = nullptr;

INT_PTR pageProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && dialogSeen) dialogSeen->commands.push_back(wParam);
  return message == WM_INITDIALOG;
}

// The dialog script, written as a module and loaded as data.
HMODULE loadModule(const ScopedMachine& machine, const std::string& script) {
  std::string why;
  auto dialogs = rc::parseDialogScript(script, &why);
  EXPECT_TRUE(dialogs) << why;
  rc::ContainerWriter w;
  if (dialogs)
    for (const auto& d : *dialogs)
      w.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
  const std::string path = machine.root() + "/page.qvr";
  EXPECT_TRUE(w.writeFile(path, &why)) << why;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

TEST(WindowModel, ModelessChildDialogsTakeClassesStylesAndTheDialogKeyboard) {
  ScopedMachine machine;
  HMODULE module = loadModule(machine,
                              "DIALOG 131 0 0 160 80 \"\" STYLE 0x40000000\n"
                              "  CONTROL 1000 \"\" \"msctls_progress32\" 0x50000000 5 5 150 10\n"
                              "  EDITTEXT 1001 \"\" 5 20 60 12\n"
                              "  DEFPUSHBUTTON 1002 \"Next\" 5 40 50 14\n"
                              "  PUSHBUTTON 2 \"Cancel\" 60 40 50 14\n"
                              "END\n");
  ASSERT_NE(module, nullptr);
  ASSERT_NE(registerFrame("QvFrame Page"), 0);
  HWND frame = CreateWindowExA(0, "QvFrame Page", "Wizard", WS_CAPTION | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  DialogSeen seen;
  dialogSeen = &seen;
  HWND page = CreateDialogParamA(module, MAKEINTRESOURCEA(131), frame, &pageProcedure, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), frame);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE)) & WS_CAPTION, 0u) << "a page has no caption";
  HWND bar = GetDlgItem(page, 1000);
  char cls[32];
  ASSERT_GT(GetClassNameA(bar, cls, sizeof cls), 0);
  EXPECT_STREQ(cls, "msctls_progress32");
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageA(bar, PBM_SETPOS, 150, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 100) << "the position stays in the range";
  SendMessageA(bar, PBM_SETPOS, 70, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 70);

  // The dialog keyboard: Tab moves among tab stops, Enter is the default
  // button, Escape is IDCANCEL.
  SetFocus(GetDlgItem(page, 1001));
  struct Key {
    WPARAM key;
    WPARAM command;  // 0: none
    INT focusAfter;
  };
  const Key keys[] = {{VK_TAB, 0, 1002}, {VK_RETURN, MAKEWPARAM(1002, BN_CLICKED), 1002}, {VK_ESCAPE, MAKEWPARAM(IDCANCEL, BN_CLICKED), 1002}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.key);
    seen.commands.clear();
    MSG m{GetFocus(), WM_KEYDOWN, k.key, 1, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(page, &m));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), k.focusAfter);
    if (k.command) {
      ASSERT_EQ(seen.commands.size(), 1u);
      EXPECT_EQ(seen.commands[0], k.command);
    } else {
      EXPECT_TRUE(seen.commands.empty());
    }
  }
  MSG other{frame, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  EXPECT_FALSE(IsDialogMessageA(page, &other)) << "the frame's own message is not the page's";
  dialogSeen = nullptr;
  DestroyWindow(frame);
  EXPECT_FALSE(IsWindow(page)) << "the child went with its parent";
  drain();
  FreeLibrary(module);
}

// A dialog procedure that answers WM_APP through DWLP_MSGRESULT.
INT_PTR answeringProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_APP) return message == WM_INITDIALOG;
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(wParam));
  return TRUE;
}

TEST(WindowModel, ADialogKeepsItsDataAndDefaultButtonInItsOwnExtraBytes) {
  ScopedMachine machine;
  HMODULE module = loadModule(machine,
                              "DIALOG 132 0 0 160 80 \"\" STYLE 0x40000000\n"
                              "  DEFPUSHBUTTON 1 \"OK\" 5 40 50 14\n"
                              "  PUSHBUTTON 2 \"Cancel\" 60 40 50 14\n"
                              "END\n");
  ASSERT_NE(module, nullptr);
  WNDCLASSA dialogClass{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
  EXPECT_EQ(dialogClass.cbWndExtra, DLGWINDOWEXTRA);
  ASSERT_NE(registerFrame("QvFrame Data"), 0);
  HWND frame = CreateWindowExA(0, "QvFrame Data", "Wizard", WS_CAPTION, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND one = CreateDialogParamA(module, MAKEINTRESOURCEA(132), frame, &answeringProcedure, 0);
  HWND other = CreateDialogParamA(module, MAKEINTRESOURCEA(132), frame, &answeringProcedure, 0);
  // A dialog made by its class rather than from a template has the same.
  HWND bare = CreateWindowExA(0, "#32770", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(bare, nullptr);

  EXPECT_EQ(GetWindowLongPtrA(one, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&answeringProcedure));
  EXPECT_EQ(GetWindowLongPtrA(bare, DWLP_DLGPROC), 0);
  for (HWND d : {one, other, bare}) EXPECT_EQ(GetWindowLongPtrA(d, DWLP_USER), 0);
  EXPECT_EQ(SetWindowLongPtrA(one, DWLP_USER, 0x1234), 0);
  EXPECT_EQ(SetWindowLongPtrA(bare, DWLP_USER, 0x77), 0);
  EXPECT_EQ(GetWindowLongPtrA(one, DWLP_USER), 0x1234);
  EXPECT_EQ(GetWindowLongPtrA(other, DWLP_USER), 0) << "each dialog has its own";
  EXPECT_EQ(GetWindowLongPtrA(bare, DWLP_USER), 0x77);
  EXPECT_EQ(SendMessageA(one, WM_APP, 55, 0), 55) << "the procedure's answer through DWLP_MSGRESULT";
  EXPECT_EQ(GetWindowLongPtrA(one, DWLP_MSGRESULT), 55);

  auto defaultIs = [](WORD id) { return static_cast<LRESULT>(MAKEWPARAM(id, DC_HASDEFID)); };
  const LRESULT okDefault = defaultIs(IDOK);
  EXPECT_EQ(SendMessageA(one, DM_GETDEFID, 0, 0), okDefault);
  SendMessageA(one, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessageA(one, DM_GETDEFID, 0, 0), defaultIs(IDCANCEL));
  EXPECT_EQ(SendMessageA(other, DM_GETDEFID, 0, 0), okDefault);
  EXPECT_EQ(SendMessageA(bare, DM_GETDEFID, 0, 0), okDefault);

  // The dialog manager's own slot after the data longs is not the caller's
  // to overwrite, nor is a control's record.
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrA(one, DWLP_USER + static_cast<INT>(sizeof(LONG_PTR)), 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HWND button = GetDlgItem(one, IDOK);
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrA(button, 0, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), BST_PUSHED) << "the button keeps its record";
  EXPECT_EQ(SendMessageA(one, DM_GETDEFID, 0, 0), defaultIs(IDCANCEL));

  // A window of another class has no dialog data: without extra bytes the
  // longs are out of range, with them they are its own bytes.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(frame, DWLP_USER), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrA(frame, DWLP_DLGPROC, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendMessageA(frame, DM_GETDEFID, 0, 0), 0);
  EXPECT_FALSE(EndDialog(frame, 1));
  WNDCLASSA roomy{};
  roomy.lpfnWndProc = &DefWindowProcA;
  roomy.cbWndExtra = DLGWINDOWEXTRA;
  roomy.lpszClassName = "QvFrame Roomy";
  ASSERT_NE(RegisterClassA(&roomy), 0);
  HWND plain = CreateWindowExA(0, "QvFrame Roomy", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(SetWindowLongPtrA(plain, DWLP_USER + static_cast<INT>(sizeof(LONG_PTR)), 9), 0);
  EXPECT_EQ(GetWindowLongPtrA(plain, DWLP_USER + static_cast<INT>(sizeof(LONG_PTR))), 9) << "its bytes are all its own";
  EXPECT_EQ(SetWindowLongPtrA(plain, DWLP_MSGRESULT, 3), 0);
  EXPECT_EQ(SendMessageA(plain, WM_APP, 55, 0), 0);
  EXPECT_EQ(SendMessageA(plain, DM_GETDEFID, 0, 0), 0);
  EXPECT_FALSE(EndDialog(plain, 1));

  DestroyWindow(frame);
  drain();
  for (HWND gone : {one, other, bare, plain}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(gone, DWLP_USER), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
  FreeLibrary(module);
}

TEST(WindowModel, ActivationRaisesAndAWindowCanBePlacedRightBehindAnother) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Order"), 0);
  HWND backdrop = CreateWindowExA(0, "QvFrame Order", "Backdrop", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "QvFrame Order", "Other", WS_CAPTION | WS_VISIBLE, 50, 50, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND frame = CreateWindowExA(0, "QvFrame Order", "Frame", WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), frame) << "showing activates";
  SetActiveWindow(backdrop);
  EXPECT_EQ(GetTopWindow(nullptr), backdrop);
  // As a frame does when its backdrop is activated: frame on top, backdrop right behind.
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetWindowPos(backdrop, frame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), frame);
  EXPECT_EQ(GetWindow(frame, GW_HWNDNEXT), backdrop);
  EXPECT_EQ(GetWindow(backdrop, GW_HWNDNEXT), other);
  POINT inFrame{150, 150};
  EXPECT_EQ(WindowFromPoint(inFrame), frame);
  for (HWND w : {frame, other, backdrop}) DestroyWindow(w);
  drain();
}

TEST(WindowModel, ANewChildGoesToTheBottomOfItsSiblings) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Children"), 0);
  HWND frame = CreateWindowExA(0, "QvFrame Children", "Children", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // Three overlapping radios of one group, created in their tab order.
  std::vector<HWND> made;
  for (INT id = 1; id <= 3; ++id)
    made.push_back(CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (id == 1 ? WS_GROUP : 0),
                                   10 * id, 10, 100, 20, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                   nullptr));
  const auto order = [&] {
    std::vector<HWND> out;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    std::vector<HWND> back;
    for (HWND c = GetWindow(made[0], GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) back.push_back(c);
    EXPECT_EQ(std::vector<HWND>(back.rbegin(), back.rend()), out) << "PREV walks NEXT's way back";
    EXPECT_EQ(GetTopWindow(frame), out.front());
    return out;
  };
  EXPECT_EQ(order(), made);
  std::vector<HWND> enumerated;
  EnumChildWindows(frame, [](HWND c, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(c);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&enumerated));
  EXPECT_EQ(enumerated, made);
  // The mouse finds the topmost child where they overlap: the first made.
  const POINT overlap{35, 15};
  EXPECT_EQ(ChildWindowFromPoint(frame, overlap), made[0]);
  EXPECT_EQ(WindowFromPoint(overlap), made[0]);
  // An auto radio clears the rest of its group, walked in creation order.
  SendMessageA(made[2], BM_CLICK, 0, 0);
  SendMessageA(made[0], BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(made[2], BM_GETCHECK, 0, 0), BST_UNCHECKED);

  struct Move {
    const char* name;
    HWND window, insertAfter;
    std::vector<HWND> want;
  };
  const Move moves[] = {{"to the bottom", made[0], HWND_BOTTOM, {made[1], made[2], made[0]}},
                        {"to the top", made[0], HWND_TOP, made},
                        {"right behind another", made[2], made[0], {made[0], made[2], made[1]}}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    SetWindowPos(m.window, m.insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), m.want);
  }
  EXPECT_EQ(WindowFromPoint(overlap), made[0]);
  DestroyWindow(frame);
  drain();
}

LRESULT trackingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (journal && (message == WM_MOUSEHOVER || message == WM_MOUSELEAVE || message == WM_MOUSEMOVE)) {
    journal->messages.push_back(message);
    if (message == WM_MOUSEMOVE) {
      TRACKMOUSEEVENT t{sizeof t, TME_HOVER | TME_LEAVE, window, 1};
      TrackMouseEvent(&t);
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowModel, ClicksNeedPressAndReleaseOverTheButtonAndHoverComesOnTheClock) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Mouse"), 0);
  Journal seen;
  HWND frame = CreateWindowExA(0, "QvFrame Mouse", "Mouse", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 80, 24, frame,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  WNDCLASSA tracked{};
  tracked.lpfnWndProc = &trackingProcedure;
  tracked.lpszClassName = "QvTracked";
  ASSERT_NE(RegisterClassA(&tracked), 0);
  HWND area = CreateWindowExA(0, "QvTracked", "", WS_CHILD | WS_VISIBLE, 150, 10, 50, 50, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(area, nullptr);
  // What the input router delivers: the press to the button under the
  // mouse, the release to the button holding the capture.
  struct Gesture {
    const char* name;
    POINT up;  // in the button's client area
    size_t clicks;
  };
  const Gesture gestures[] = {{"press and release on it", {42, 12}, 1}, {"press on it, leave, release", {-20, 100}, 0}};
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    seen.commands.clear();
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 12));
    EXPECT_EQ(GetCapture(), button);
    EXPECT_EQ(GetFocus(), button);
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(g.up.x), static_cast<WORD>(g.up.y)));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(g.up.x), static_cast<WORD>(g.up.y)));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(seen.commands.size(), g.clicks);
  }
  // Hover: reported once the mouse rested in the area for its hover time of
  // the clock; leave once it moved out.
  seen.messages.clear();
  SetCursorPos(170, 30);
  auto hovered = [&] { return std::find(seen.messages.begin(), seen.messages.end(), WM_MOUSEHOVER) != seen.messages.end(); };
  constexpr DWORD kHoverDeadline = 10000;  // clock milliseconds; the hover time is 1
  const DWORD start = GetTickCount();
  while (!hovered()) {
    ASSERT_LT(GetTickCount() - start, kHoverDeadline) << "no hover report";
    drain();
    Sleep(1);
  }
  SetCursorPos(5, 150);
  drain();
  std::vector<UINT> tracking;
  for (UINT m : seen.messages)
    if (m == WM_MOUSEHOVER || m == WM_MOUSELEAVE) tracking.push_back(m);
  EXPECT_EQ(tracking, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
  journal = nullptr;
  DestroyWindow(frame);
  drain();
}

// Synthesized input comes as a person's: an absolute move with the left
// button clicks the button there, keys go to the focus (as system keys
// while Alt is down), and an event of a kind not delivered stops the rest.
TEST(WindowModel, SendInputClicksAtAnAbsolutePointAndKeysGoToTheFocus) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvFrame Input"), 0);
  Journal seen;
  HWND frame = CreateWindowExA(0, "QvFrame Input", "Input", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 80, 24, frame,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  const auto normal = [](LONG v, INT span) { return static_cast<LONG>((int64_t{v} * 65536 + span - 1) / span); };
  INPUT click[2] = {};
  for (INPUT& in : click) {
    in.type = INPUT_MOUSE;
    in.mi.dx = normal(50, GetSystemMetrics(SM_CXSCREEN));
    in.mi.dy = normal(22, GetSystemMetrics(SM_CYSCREEN));
  }
  click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
  drain();
  POINT at{};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 22);
  EXPECT_EQ(seen.commands, (std::vector<WPARAM>{MAKEWPARAM(7, BN_CLICKED)}));
  EXPECT_EQ(GetFocus(), button);

  const auto key = [](WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    return in;
  };
  INPUT space[2] = {key(VK_SPACE, 0), key(VK_SPACE, KEYEVENTF_KEYUP)};
  ASSERT_EQ(SendInput(2, space, sizeof(INPUT)), 2u);
  drain();
  EXPECT_EQ(seen.commands.size(), 2u) << "the focused button pressed by its key";

  SetFocus(frame);
  seen.messages.clear();
  INPUT altA[4] = {key(VK_MENU, 0), key('A', 0), key('A', KEYEVENTF_KEYUP), key(VK_MENU, KEYEVENTF_KEYUP)};
  ASSERT_EQ(SendInput(4, altA, sizeof(INPUT)), 4u);
  drain();
  std::vector<UINT> keys;
  for (UINT m : seen.messages)
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) keys.push_back(m);
  EXPECT_EQ(keys, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
  EXPECT_EQ(GetKeyState(VK_MENU), 0);

  INPUT stops[2] = {key(VK_SPACE, 0), key(VK_SPACE, KEYEVENTF_KEYUP)};
  stops[1].type = 2;  // a hardware event
  EXPECT_EQ(SendInput(2, stops, sizeof(INPUT)), 1u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendInput(1, stops, sizeof(INPUT) - 1), 0u);
  INPUT released = key(VK_SPACE, KEYEVENTF_KEYUP);
  SendInput(1, &released, sizeof(INPUT));
  DestroyWindow(frame);
  drain();
}

// PrintWindow paints a top-level window whole where the context's viewport
// puts it, hands the driver the texts drawn and takes the window's change.
TEST(WindowModel, PrintWindowPaintsAWindowWholeAndHandsTheDriverItsTexts) {
  ScopedMachine machine;
  struct TextDriver : win::Driver {
    HDC dc = nullptr;
    std::vector<gdi::DrawnText> texts;
    void textOut(HDC d, const gdi::DrawnText& t) override {
      if (d == dc) texts.push_back(t);
    }
  } driver;
  win::Driver* installed = win::setDriver(&driver);
  ASSERT_NE(registerFrame("QvFrame Print"), 0);
  HWND frame = CreateWindowExA(0, "QvFrame Print", "Print", WS_CAPTION | WS_VISIBLE, 100, 100, 200, 120, nullptr,
                               nullptr, nullptr, nullptr);
  HWND label = CreateWindowExA(0, "Static", "Hello", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, frame,
                               reinterpret_cast<HMENU>(9), nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  driver.dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(220, 140, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(driver.dc, bitmap);
  const RECT all{0, 0, 220, 140};
  FillRect(driver.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetViewportOrgEx(driver.dc, 20, 20, nullptr);
  EXPECT_TRUE(win::anyWindowChanged());
  ASSERT_TRUE(PrintWindow(frame, driver.dc, 0));
  EXPECT_FALSE(win::anyWindowChanged());
  SetViewportOrgEx(driver.dc, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(driver.dc, 10, 10), RGB(255, 255, 255)) << "outside the window";
  EXPECT_EQ(GetPixel(driver.dc, 200, 30), GetSysColor(COLOR_ACTIVECAPTION)) << "its caption bar";
  const auto drawn = [&](const std::u16string& text, INT id) {
    return std::any_of(driver.texts.begin(), driver.texts.end(),
                       [&](const gdi::DrawnText& t) { return t.text == text && t.controlId == id; });
  };
  EXPECT_TRUE(drawn(u"Print", 0));
  EXPECT_TRUE(drawn(u"Hello", 9));
  EXPECT_FALSE(PrintWindow(label, driver.dc, 0)) << "a child is printed with its window";
  EXPECT_FALSE(PrintWindow(frame, driver.dc, 1));
  win::setDriver(installed);
  SelectObject(driver.dc, old);
  DeleteObject(bitmap);
  DeleteDC(driver.dc);
  DestroyWindow(frame);
  drain();
}

// What a desktop shows a thread: its active window, the foreground, its
// focus and capture, the top window, where the mouse is.
using DesktopView = std::tuple<HWND, HWND, HWND, HWND, HWND, LONG, LONG>;
DesktopView desktopNow() {
  POINT at{};
  EXPECT_TRUE(GetCursorPos(&at));
  return {GetActiveWindow(), GetForegroundWindow(), GetFocus(), GetCapture(), GetTopWindow(nullptr), at.x, at.y};
}

TEST(WindowModel, EachMachineHasADesktopOfItsOwnThatEndsWithIt) {
  ScopedMachine first;
  ASSERT_NE(registerFrame("QvFrame Desk"), 0);
  const DesktopView fresh = desktopNow();
  EXPECT_EQ(std::get<0>(fresh), nullptr);
  EXPECT_EQ(std::get<4>(fresh), nullptr) << "a fresh machine has no window";
  HWND frame = CreateWindowExA(0, "QvFrame Desk", "First", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  SetFocus(button);
  SetCapture(button);
  SetCursorPos(40, 30);
  const DesktopView firstView{frame, frame, button, button, frame, 40, 30};
  ASSERT_EQ(desktopNow(), firstView);

  HWND secondFrame = nullptr;
  {
    ScopedMachine second;
    EXPECT_EQ(desktopNow(), fresh) << "another machine's desktop starts empty";
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(WindowFromPoint(POINT{40, 30}), nullptr);
    EXPECT_EQ(FindWindowA("QvFrame Desk", "First"), nullptr);
    secondFrame = CreateWindowExA(0, "QvFrame Desk", "Second", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(secondFrame, nullptr);
    SetCursorPos(120, 120);
    EXPECT_EQ(desktopNow(), (DesktopView{secondFrame, secondFrame, secondFrame, nullptr, secondFrame, 120, 120}));
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), secondFrame);
  }
  EXPECT_EQ(desktopNow(), firstView) << "the first machine again, with its desktop as it left it";
  EXPECT_FALSE(IsWindow(secondFrame));
  EXPECT_EQ(WindowFromPoint(POINT{120, 120}), frame);

  // A machine made again at a root finds none of the windows of the one
  // that was there, nor what was queued for them.
  const std::string root = first.root() + "/again";
  HWND left = nullptr;
  {
    ScopedMachine at(root);
    left = CreateWindowExA(0, "QvFrame Desk", "Left", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(PostMessageA(left, WM_USER + 9, 0, 0));
    PostQuitMessage(4);
  }
  {
    ScopedMachine at(root);
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(desktopNow(), fresh);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << m.message;
  }
}

TEST(WindowModel, TheCursorShownAndItsCountAreTheDesktops) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
  ScopedMachine first;
  EXPECT_EQ(GetCursor(), arrow) << "a fresh desktop shows the default cursor";
  EXPECT_EQ(ShowCursor(FALSE), -1) << "from a count of 0";
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(cursor::waitCursorsShown(), 1u);
  {
    ScopedMachine second;
    EXPECT_EQ(GetCursor(), arrow) << "another machine's desktop";
    EXPECT_FALSE(cursor::waitCursorShowing());
    EXPECT_EQ(cursor::waitCursorsShown(), 0u);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(GetCursor(), nullptr);
  }
  EXPECT_EQ(GetCursor(), wait) << "the first machine's desktop as it left it";
  EXPECT_TRUE(cursor::waitCursorShowing());
  EXPECT_EQ(ShowCursor(TRUE), 0);

  const std::string root = first.root() + "/again";
  {
    ScopedMachine at(root);
    SetCursor(wait);
    ShowCursor(FALSE);
  }
  ScopedMachine at(root);
  EXPECT_EQ(GetCursor(), arrow) << "a machine made again at a root starts afresh";
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(cursor::waitCursorsShown(), 0u);
}

TEST(WindowModel, AnotherProcessFindsATopLevelWindowAndSendsOnlyPointerFreeMessages) {
  ScopedMachine machine;
  qv::platform::testing::ChildProcess helper(QV_MACHINE_HELPER, {"window-serve", "QvTest Installer Program"}, machine.root());
  ASSERT_TRUE(helper.started());
  ASSERT_EQ(helper.readLine(), std::optional<std::string>("ready"));
  EXPECT_EQ(FindWindowA("QvNobody", nullptr), nullptr);
  HWND found = FindWindowA("qvtest installer program", nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(IsWindow(found));
  EXPECT_EQ(SendMessageA(found, WM_USER + 1035, 0, 0), 42);
  EXPECT_EQ(helper.readLine(), std::optional<std::string>("got 1035 0 0"));
  // A text is a pointer into this process: it does not cross.
  EXPECT_EQ(SendMessageA(found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MESSAGE);
  EXPECT_TRUE(PostMessageA(found, WM_USER + 1, 3, 0));
  EXPECT_EQ(helper.readLine(), std::optional<std::string>("got 1 3 0"));
  EXPECT_EQ(helper.wait(), 3);
  EXPECT_FALSE(IsWindow(found)) << "gone with its process";
  EXPECT_EQ(FindWindowA("QvTest Installer Program", nullptr), nullptr);
}

}  // namespace
}  // namespace window_model_test
