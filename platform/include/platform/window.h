// Windows and dialogs of the dialog host.
//
// A window handle is an opaque value carrying a slot and a generation: once
// a window is destroyed its handle is stale for good, and a later window in
// the same slot answers only to its own handle. Every call taking a stale
// handle fails (FALSE or 0, ERROR_INVALID_WINDOW_HANDLE) without effect.
//
// Dialogs come from templates in a module's resources (RT_DIALOG, written by
// tools/rescomp from dialog scripts); their controls are child windows of
// the classes "Button", "Static", "Edit", "ComboBox", "ListBox" and "ScrollBar" (vertical:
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

#include "platform/cursor.h"
#include "platform/dialogs.h"
#include "platform/modules.h"
#include "platform/types.h"

using UINT_PTR = uintptr_t;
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
using HPEN = HGDIOBJ;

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
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_APP = 0x8000;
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
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_USER = 0x0400;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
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
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;  // wParam −1: the selection field
constexpr UINT CB_SETEXTENDEDUI = 0x0155;  // the down arrow drops the list instead of selecting
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
constexpr UINT CB_GETHORIZONTALEXTENT = 0x015D;
constexpr UINT CB_SETHORIZONTALEXTENT = 0x015E;
constexpr LRESULT CB_ERR = -1;
// Edit: the text's moveable local block (EM_GETHANDLE; EM_SETHANDLE hands
// the control a new one, the program frees the old), lines and scrolling of
// a multi-line edit.
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_SETHANDLE = 0x00BC;
constexpr UINT EM_GETHANDLE = 0x00BD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
// List box.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_ERR = -1;

// Notifications in WM_COMMAND's high word.
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;
constexpr WORD STN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD ACN_START = 1;
constexpr WORD ACN_STOP = 2;

// WM_VSCROLL's low word and WM_SYSCOMMAND's command.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_KEYMENU = 0xF100;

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
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_RIGHT = 0x00001000;  // kept as given, like the mirrored layout
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// Kept as given: the platform draws no mirrored layout.
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_CONTROL = 0x00000400;
constexpr DWORD DS_CENTER = 0x00000800;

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
constexpr DWORD BS_ICON = 0x40;
constexpr DWORD BS_BITMAP = 0x80;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_OWNERDRAW = 0xD;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_ETCHEDHORZ = 0x10;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD SS_NOPREFIX = 0x80;  // "&" is text, not an accelerator mark
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_UPPERCASE = 0x8;  // typed letters become capitals
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_NOSEL = 0x4000;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_AUTOHSCROLL = 0x40;
constexpr DWORD CBS_SORT = 0x100;  // added texts take their place in order, letter case aside
constexpr DWORD SBS_VERT = 0x1;

// ShowWindow.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOW = 5;
constexpr INT SW_SHOWNA = 8;
constexpr INT SW_SHOWNOACTIVATE = 4;
constexpr INT SW_MINIMIZE = 6;
constexpr INT SW_RESTORE = 9;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// GetWindowLongPtrW.
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWLP_ID = -12;
constexpr INT GWLP_USERDATA = -21;
constexpr INT GWLP_WNDPROC = -4;
constexpr INT GWLP_HINSTANCE = -6;
constexpr INT GWLP_HWNDPARENT = -8;
constexpr INT GWL_WNDPROC = GWLP_WNDPROC;
constexpr INT GWL_ID = GWLP_ID;
constexpr INT GWL_USERDATA = GWLP_USERDATA;
// A dialog's extra bytes: its data longs at these offsets, then the dialog
// manager's own slot, which SetWindowLongPtr does not overwrite.
constexpr INT DWLP_MSGRESULT = 0;
constexpr INT DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<INT>(sizeof(LONG_PTR));
constexpr INT DWLP_USER = DWLP_DLGPROC + static_cast<INT>(sizeof(DLGPROC));
constexpr INT DLGWINDOWEXTRA = DWLP_USER + 2 * static_cast<INT>(sizeof(LONG_PTR));

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_INVALID_MESSAGE = 1002;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16)); }
inline LPCSTR const RT_BITMAP = MAKEINTRESOURCEA(2);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCEA(5);
inline SHORT GET_X_LPARAM(LPARAM v) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(v))); }
inline SHORT GET_Y_LPARAM(LPARAM v) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(v))); }
inline LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKEWPARAM(low, high)); }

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
// To a window: as SendMessage when it is the caller's thread's, else as
// PostMessage. To HWND_BROADCAST: sent at once to the caller's thread's
// top-level windows (no other thread is waited for), and journalled on the
// machine for tests, with the section text of WM_WININICHANGE.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xffff));
BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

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

// ---------------------------------------------------------------------------
// Window classes, windows and the thread's message loop.
//
// A window belongs to the thread that created it; its procedure runs only on
// that thread. SendMessage from another thread waits while that thread
// handles it (in GetMessage, PeekMessage, a modal loop or its own wait);
// PostMessage queues it for that thread's loop. Built-in controls that are not
// subclassed keep their state themselves and answer from any thread.
//
// Classes registered through an A call get ANSI messages (WM_SETTEXT,
// WM_GETTEXT, WM_CREATE's names in code page 1252); W classes and the
// built-in ones get UTF-16. A send converts between the two.
//
// The screen has a fixed size (1024 × 768 unless a test sets another,
// qv::platform::screen in platform/testing); top-level windows lie on it in
// z-order, topmost ones above the rest. The non-client area is fixed: a
// caption (WS_CAPTION) is kCaptionHeight high, a frame (WS_CAPTION, WS_BORDER,
// WS_DLGFRAME or WS_THICKFRAME, or DS_MODALFRAME) is kFrame wide on each side,
// so a window's size is its client size plus a constant for its style.
// ---------------------------------------------------------------------------

struct QvMenu;
using HMENU = QvMenu*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Class styles (kept; the platform redraws whole windows anyway).
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  INT x;
  INT y;
  INT cx;
  INT cy;
  UINT flags;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

constexpr INT CW_USEDEFAULT = static_cast<INT>(0x80000000);
inline HWND const HWND_DESKTOP = nullptr;
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

// ATOM, or 0 with ERROR_CLASS_ALREADY_EXISTS (same name and module) or ERROR_INVALID_PARAMETER.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassW(const WNDCLASSW* windowClass);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE module);
// Also finds the built-in classes ("Button", "Static", "Edit", "ComboBox",
// "ListBox", "ScrollBar", "msctls_progress32", "tooltips_class32",
// "SysAnimate32", "#32770").
BOOL GetClassInfoA(HINSTANCE module, LPCSTR className, WNDCLASSA* windowClass);
BOOL GetClassInfoW(HINSTANCE module, LPCWSTR className, WNDCLASSW* windowClass);
INT GetClassNameA(HWND window, LPSTR buffer, INT maxChars);
INT GetClassNameW(HWND window, LPWSTR buffer, INT maxChars);

// Sends WM_NCCREATE then WM_CREATE (a −1 answer destroys the window and gives
// null). WS_CHILD needs a parent (ERROR_TLW_WITH_WSCHILD); `menu` is then the
// child's id. A top-level window's parent is its owner. CW_USEDEFAULT places
// it at (0, 0) and sizes it at half the screen. Styles are kept as given.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT width,
                     INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, INT x, INT y, INT width,
                     INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY to the window and then its children, WM_NCDESTROY last; owned
// top-level windows go first. Only the window's own thread may destroy it.
BOOL DestroyWindow(HWND window);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a procedure as the window's own (for subclassing): `procedure` is what
// GetWindowLongPtr(GWLP_WNDPROC) gave.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The calling thread's loop. GetMessage returns 0 for WM_QUIT, −1 for a
// stale filter window; it handles sent messages while it waits, and the
// dialog host's scripts or terminal act while the queue is empty (the
// thread is idle). PeekMessage never waits; PM_REMOVE takes the message.
// WM_PAINT comes when nothing else is queued and a window is invalid.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// Waits until the thread's queue has something (or a script acted).
BOOL WaitMessage();
// Posts WM_CHAR for a WM_KEYDOWN of a character key.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Tab and arrows move the focus among the dialog's controls; Enter presses
// the default button (IDOK without one), Escape sends IDCANCEL; other
// messages for the dialog or its controls are dispatched. FALSE when the
// message is for no window of the dialog.
BOOL IsDialogMessageA(HWND dialog, LPMSG message);
BOOL IsDialogMessageW(HWND dialog, LPMSG message);
void PostQuitMessage(INT exitCode);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetMessageTime();
DWORD GetMessagePos();
// TRUE when the current message came from another thread's SendMessage.
BOOL InSendMessage();

// Timers: WM_TIMER on the platform's clock.
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// Modeless dialogs from a module's template (a child of `parent` when the
// template has WS_CHILD, else owned by it). WM_INITDIALOG before it returns;
// shown when the template has WS_VISIBLE. Null when the template is missing.
HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM initParam);
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM initParam);
// `dialogTemplate` points at a template's bytes as LockResource gave them.
HWND CreateDialogIndirectParamA(HINSTANCE module, const void* dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam);
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM initParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, const void* dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM initParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels in place.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// ANSI forms of the text and long calls; texts are code page 1252.
BOOL SetWindowTextA(HWND window, LPCSTR text);
INT GetWindowTextA(HWND window, LPSTR buffer, INT maxChars);
INT GetWindowTextLengthA(HWND window);
INT GetWindowTextLengthW(HWND window);
BOOL SetDlgItemTextA(HWND dialog, INT id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, INT id, LPSTR buffer, INT maxChars);
BOOL SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessageA(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtrA(HWND window, INT index);
LONG_PTR SetWindowLongPtrA(HWND window, INT index, LONG_PTR value);
// The 32-bit forms keep the low 32 bits (GWLP_WNDPROC and pointers need the Ptr forms).
LONG GetWindowLongA(HWND window, INT index);
LONG SetWindowLongA(HWND window, INT index, LONG value);
LONG GetWindowLongW(HWND window, INT index);
LONG SetWindowLongW(HWND window, INT index, LONG value);
// Window properties (named values), as MFC keeps its objects beside windows.
BOOL SetPropA(HWND window, LPCSTR name, HANDLE value);
HANDLE GetPropA(HWND window, LPCSTR name);
HANDLE RemovePropA(HWND window, LPCSTR name);

// Relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// Siblings in z-order, topmost first. A new child goes to the bottom of its
// siblings, so children come in creation order (tab order, radio groups).
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND window);
HWND SetParent(HWND window, HWND parent);
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;
HWND GetAncestor(HWND window, UINT flags);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Top-level windows of this process, in z-order.
BOOL EnumWindows(WNDENUMPROC procedure, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM param);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC procedure, LPARAM param);
// The thread and (through *processId) process of a window.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Finds a top-level window by class (and title when given; either may be
// null) among this process's windows and those of every other process of
// the machine. A window of another process answers SendMessage and
// PostMessage only for messages that carry no pointer (WM_NULL, WM_CLOSE,
// WM_SHOWWINDOW, WM_ENABLE, WM_SYSCOMMAND, and WM_USER up to 0xBFFF); other
// messages get 0 (ERROR_INVALID_MESSAGE). Only IsWindow, IsWindowVisible,
// GetWindowThreadProcessId, ShowWindow, SetForegroundWindow, GetWindowRect
// and the messages reach it; other calls fail with ERROR_INVALID_WINDOW_HANDLE.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Geometry. Window rectangles are on the screen; client rectangles start at
// (0, 0). A child's position is in its parent's client area.
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The window size for a client rectangle under the style (fixed non-client metrics).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL BringWindowToTop(HWND window);
// The deepest visible, enabled child at a point of the parent's client area (the parent itself when none).
HWND ChildWindowFromPoint(HWND parent, POINT point);
// The deepest visible window at a point of the screen (null: none).
HWND WindowFromPoint(POINT point);

// Activation and focus belong to this process's thread(s). Activating a
// top-level window raises it; the focus is on a window of the active one.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
HWND GetForegroundWindow();
HWND GetFocus();
// WM_KILLFOCUS to the old, WM_SETFOCUS to the new; activates its top-level window. Returns the old focus.
HWND SetFocus(HWND window);
HWND GetCapture();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();

// Painting: invalid areas collect per window (one rectangle, their union);
// WM_PAINT comes from the loop when the queue is otherwise empty, and a
// screen composition paints every visible window whole.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;
BOOL RedrawWindow(HWND window, const RECT* rect, void* region, UINT flags);
// A context on the window's client area (null window: the screen); release with ReleaseDC.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
INT ReleaseDC(HWND window, HDC dc);
// Paints a top-level window whole (frame, caption, what it and its visible
// children paint) into the context with its window rectangle's top-left at
// the context's (0, 0), and takes its change; a hidden window paints
// nothing. The texts drawn reach the driver (user_driver.h). Flags: 0.
BOOL PrintWindow(HWND window, HDC dc, UINT flags);

// System metrics and colours.
constexpr INT SM_CXSCREEN = 0;
constexpr INT SM_CYSCREEN = 1;
constexpr INT SM_CXVSCROLL = 2;
constexpr INT SM_CYHSCROLL = 3;
constexpr INT SM_CYCAPTION = 4;
constexpr INT SM_CXBORDER = 5;
constexpr INT SM_CYBORDER = 6;
constexpr INT SM_CXDLGFRAME = 7;
constexpr INT SM_CYDLGFRAME = 8;
constexpr INT SM_CXICON = 11;
constexpr INT SM_CYICON = 12;
constexpr INT SM_CXCURSOR = 13;
constexpr INT SM_CYCURSOR = 14;
constexpr INT SM_CYMENU = 15;
constexpr INT SM_CXFULLSCREEN = 16;
constexpr INT SM_CYFULLSCREEN = 17;
constexpr INT SM_MOUSEPRESENT = 19;
constexpr INT SM_CXFRAME = 32;
constexpr INT SM_CYFRAME = 33;
constexpr INT SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr INT SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr INT SM_CXSMICON = 49;
constexpr INT SM_CYSMICON = 50;
constexpr INT SM_CXEDGE = 45;
constexpr INT SM_CYEDGE = 46;
constexpr INT SM_CMONITORS = 80;
// 0 for an index the platform does not know.
INT GetSystemMetrics(INT index);

constexpr INT COLOR_SCROLLBAR = 0;
constexpr INT COLOR_BACKGROUND = 1;
constexpr INT COLOR_ACTIVECAPTION = 2;
constexpr INT COLOR_INACTIVECAPTION = 3;
constexpr INT COLOR_MENU = 4;
constexpr INT COLOR_WINDOW = 5;
constexpr INT COLOR_WINDOWFRAME = 6;
constexpr INT COLOR_MENUTEXT = 7;
constexpr INT COLOR_WINDOWTEXT = 8;
constexpr INT COLOR_CAPTIONTEXT = 9;
constexpr INT COLOR_ACTIVEBORDER = 10;
constexpr INT COLOR_INACTIVEBORDER = 11;
constexpr INT COLOR_APPWORKSPACE = 12;
constexpr INT COLOR_HIGHLIGHT = 13;
constexpr INT COLOR_HIGHLIGHTTEXT = 14;
constexpr INT COLOR_BTNFACE = 15;
constexpr INT COLOR_BTNSHADOW = 16;
constexpr INT COLOR_GRAYTEXT = 17;
constexpr INT COLOR_BTNTEXT = 18;
constexpr INT COLOR_INACTIVECAPTIONTEXT = 19;
constexpr INT COLOR_BTNHIGHLIGHT = 20;
constexpr INT COLOR_3DDKSHADOW = 21;
constexpr INT COLOR_3DLIGHT = 22;
constexpr INT COLOR_INFOTEXT = 23;
constexpr INT COLOR_INFOBK = 24;
constexpr INT COLOR_HOTLIGHT = 26;
constexpr INT COLOR_3DFACE = COLOR_BTNFACE;
constexpr INT COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr INT COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
// 0 for an unknown index.
COLORREF GetSysColor(INT index);
// A stock brush of the colour (never deleted); null for an unknown index.
HBRUSH GetSysColorBrush(INT index);

// Input. Mouse messages go to the capture, else the window under the point;
// keys to the focus. A script's input arrives through the same calls.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(INT x, INT y);

constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
// WM_MOUSEHOVER once the mouse rested in the window for the hover time on
// the platform's clock (HOVER_DEFAULT: 400 ms); WM_MOUSELEAVE once it left.
// Each request answers once.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track);

constexpr INT VK_LBUTTON = 0x01;
constexpr INT VK_BACK = 0x08;
constexpr INT VK_TAB = 0x09;
constexpr INT VK_RETURN = 0x0D;
constexpr INT VK_SHIFT = 0x10;
constexpr INT VK_CONTROL = 0x11;
constexpr INT VK_MENU = 0x12;
constexpr INT VK_ESCAPE = 0x1B;
constexpr INT VK_SPACE = 0x20;
constexpr INT VK_PRIOR = 0x21;
constexpr INT VK_NEXT = 0x22;
constexpr INT VK_END = 0x23;
constexpr INT VK_HOME = 0x24;
constexpr INT VK_LEFT = 0x25;
constexpr INT VK_UP = 0x26;
constexpr INT VK_RIGHT = 0x27;
constexpr INT VK_DOWN = 0x28;
constexpr INT VK_F4 = 0x73;
// High bit: down now (the keys a script holds).
SHORT GetKeyState(INT key);
SHORT GetAsyncKeyState(INT key);

// Synthesized input, as a person gives it with the mouse and the keyboard.
constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
};
using LPINPUT = INPUT*;
// Delivers the events in order: a move (relative, or with ABSOLUTE to
// dx * screen width / 65536, dy likewise, past the screen's edge when
// beyond 65535), then the left button's press or release where the mouse
// is; a key's press or release to the focus, else the active window. Alt
// (VK_MENU) only changes the key state: keys pressed while it is down come
// as system keys. The events delivered; an event of another kind or with
// other flags stops the rest (ERROR_INVALID_PARAMETER), as does a `size`
// that is not sizeof(INPUT).
UINT SendInput(UINT count, LPINPUT inputs, INT size);
// Dialog codes (WM_GETDLGCODE).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;
