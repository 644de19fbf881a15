// Windows and dialogs of the dialog host.
//
// A window handle is an opaque value carrying a slot and a generation: once
// a window is destroyed its handle is stale for good, and a later window in
// the same slot answers only to its own handle. Every call taking a stale
// handle fails (FALSE or 0, ERROR_INVALID_WINDOW_HANDLE) without effect.
//
// Dialogs come from templates in a module's resources (RT_DIALOG, written by
// tools/rescomp from dialog scripts); their controls are child windows of
// the classes "Button", "Static", "Edit", "ComboBox" and "ScrollBar" (vertical:
// its arrows send WM_VSCROLL to the dialog with SB_LINEUP or SB_LINEDOWN in
// the low word and the scroll bar as lParam). Dialog units become
// pixels through GetDialogBaseUnits: x × baseX / 4, y × baseY / 8.
//
// A dialog belongs to the thread that runs its modal loop. SendMessageW from
// that thread calls the dialog procedure at once; from another thread it
// waits until the dialog's thread has handled it (the waiting thread still
// handles messages sent to its own dialogs meanwhile), and returns 0 at once
// for a stale handle or a loop that has ended. Controls keep their state
// (text, check, items, selection) themselves and answer from any thread.
//
// Who answers a dialog (a test's script, the environment's script file, a
// person at the terminal) is the dialog host's business: dialog_host.h.
#pragma once

#include "platform/dialogs.h"
#include "platform/modules.h"
#include "platform/types.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using COLORREF = DWORD;
using ATOM = WORD;

struct QvGdiObject;
using HGDIOBJ = QvGdiObject*;
struct QvDc;
using HDC = QvDc*;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
static_assert(sizeof(RECT) == 16);
using LPRECT = RECT*;
struct POINT {
  LONG x;
  LONG y;
};
static_assert(sizeof(POINT) == 8);
struct SIZE {
  LONG cx;
  LONG cy;
};
static_assert(sizeof(SIZE) == 8);

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_USER = 0x0400;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_ERR = -1;

// Notifications in WM_COMMAND's high word.
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD CBN_SELCHANGE = 1;

// WM_VSCROLL's low word and WM_SYSCOMMAND's command.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WPARAM SC_CLOSE = 0xF060;

// Check states.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD DS_MODALFRAME = 0x00000080;

// Control styles (low bits, by class).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_NOPREFIX = 0x80;  // "&" is text, not an accelerator mark
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD SBS_VERT = 0x1;

// ShowWindow.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOW = 5;
constexpr INT SW_SHOWNA = 8;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetWindowLongPtrW.
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWLP_ID = -12;
constexpr INT GWLP_USERDATA = -21;
constexpr INT DWLP_MSGRESULT = 0;
constexpr INT DWLP_USER = 16;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16)); }
inline LPCSTR const RT_BITMAP = MAKEINTRESOURCEA(2);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCEA(5);

// Runs the dialog template `name` of `module` modally on the calling thread
// and returns the value given to EndDialog. −1 at once, without calling the
// procedure, when the template is missing or unreadable (last error says
// which) or the procedure is null. The owner (may be null) is disabled
// while the dialog runs. Nested calls run nested loops.
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM initParam);
// Ends the dialog's loop with `result` once the procedure returns. FALSE for
// a window that is not a running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// Sends a message and returns the procedure's answer (see the top of the file).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam);
// Queued on the window's thread and handled by its loop; FALSE for a stale handle.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The ANSI forms: WM_SETTEXT's text is widened (CP_ACP) and WM_GETTEXT's
// answer narrowed into the caller's wParam bytes; other messages pass as given.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, INT id);
INT GetDlgCtrlID(HWND control);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
HWND GetParent(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most maxChars − 1 characters and a terminator; returns the count copied.
INT GetWindowTextW(HWND window, LPWSTR buffer, INT maxChars);
BOOL SetDlgItemTextW(HWND dialog, INT id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, INT id, LPWSTR buffer, INT maxChars);
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, INT command);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL SetWindowPos(HWND window, HWND insertAfter, INT x, INT y, INT cx, INT cy, UINT flags);
BOOL SetForegroundWindow(HWND window);
// Client rectangle: (0, 0, width, height).
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL CheckDlgButton(HWND dialog, INT id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, INT id);
// Checks `check` and clears every other button of first..last.
BOOL CheckRadioButton(HWND dialog, INT first, INT last, INT check);
LONG_PTR GetWindowLongPtrW(HWND window, INT index);
LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value);

// The dialog base units: baseX in the low word, baseY in the high word;
// 8 × 16 unless the host was told otherwise (qv::platform::dialogs::setBaseUnits).
LONG GetDialogBaseUnits();
