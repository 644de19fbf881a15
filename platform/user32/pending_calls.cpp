// Calls declared for the window model and not yet built: they fail.
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/window.h"

ATOM RegisterClassA(const WNDCLASSA*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
ATOM RegisterClassW(const WNDCLASSW*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
ATOM RegisterClassExA(const WNDCLASSEXA*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
ATOM RegisterClassExW(const WNDCLASSEXW*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL UnregisterClassA(LPCSTR, HINSTANCE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetClassInfoA(HINSTANCE, LPCSTR, WNDCLASSA*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetClassInfoW(HINSTANCE, LPCWSTR, WNDCLASSW*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetClassNameA(HWND, LPSTR, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetClassNameW(HWND, LPWSTR, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, INT, INT, INT, INT, HWND, HMENU, HINSTANCE, LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND CreateWindowExW(DWORD, LPCWSTR, LPCWSTR, DWORD, INT, INT, INT, INT, HWND, HMENU, HINSTANCE, LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL DestroyWindow(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT CallWindowProcA(WNDPROC, HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT CallWindowProcW(WNDPROC, HWND, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetMessageA(LPMSG, HWND, UINT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetMessageW(LPMSG, HWND, UINT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL PeekMessageA(LPMSG, HWND, UINT, UINT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL PeekMessageW(LPMSG, HWND, UINT, UINT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL WaitMessage() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL TranslateMessage(const MSG*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT DispatchMessageA(const MSG*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT DispatchMessageW(const MSG*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL IsDialogMessageA(HWND, LPMSG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL IsDialogMessageW(HWND, LPMSG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
void PostQuitMessage(INT) {}
BOOL PostThreadMessageA(DWORD, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
DWORD GetMessageTime() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
DWORD GetMessagePos() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL InSendMessage() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL KillTimer(HWND, UINT_PTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND CreateDialogParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND CreateDialogParamW(HINSTANCE, LPCWSTR, HWND, DLGPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND CreateDialogIndirectParamA(HINSTANCE, const void*, HWND, DLGPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT_PTR DialogBoxIndirectParamA(HINSTANCE, const void*, HWND, DLGPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND GetNextDlgTabItem(HWND, HWND, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetNextDlgGroupItem(HWND, HWND, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL MapDialogRect(HWND, LPRECT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL SetWindowTextA(HWND, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetWindowTextA(HWND, LPSTR, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetWindowTextLengthA(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetWindowTextLengthW(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL SetDlgItemTextA(HWND, INT, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
UINT GetDlgItemTextA(HWND, INT, LPSTR, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL SetDlgItemInt(HWND, INT, UINT, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LRESULT SendDlgItemMessageA(HWND, INT, UINT, WPARAM, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG_PTR GetWindowLongPtrA(HWND, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG_PTR SetWindowLongPtrA(HWND, INT, LONG_PTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG GetWindowLongA(HWND, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG SetWindowLongA(HWND, INT, LONG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG GetWindowLongW(HWND, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
LONG SetWindowLongW(HWND, INT, LONG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL SetPropA(HWND, LPCSTR, HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HANDLE GetPropA(HWND, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HANDLE RemovePropA(HWND, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetWindow(HWND, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetTopWindow(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetDesktopWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL IsChild(HWND, HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND SetParent(HWND, HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetAncestor(HWND, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL EnumWindows(WNDENUMPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL EnumChildWindows(HWND, WNDENUMPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL EnumThreadWindows(DWORD, WNDENUMPROC, LPARAM) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
DWORD GetWindowThreadProcessId(HWND, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND FindWindowA(LPCSTR, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND FindWindowW(LPCWSTR, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL GetWindowRect(HWND, LPRECT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL MoveWindow(HWND, INT, INT, INT, INT, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL ScreenToClient(HWND, POINT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL ClientToScreen(HWND, POINT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT MapWindowPoints(HWND, HWND, POINT*, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL AdjustWindowRectEx(LPRECT, DWORD, BOOL, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL AdjustWindowRect(LPRECT, DWORD, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL IsIconic(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL IsZoomed(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL BringWindowToTop(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HWND ChildWindowFromPoint(HWND, POINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND WindowFromPoint(POINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetActiveWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND SetActiveWindow(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetForegroundWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetFocus() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND SetFocus(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND GetCapture() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HWND SetCapture(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL ReleaseCapture() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HDC BeginPaint(HWND, PAINTSTRUCT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL EndPaint(HWND, const PAINTSTRUCT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL ValidateRect(HWND, const RECT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetUpdateRect(HWND, LPRECT, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL RedrawWindow(HWND, const RECT*, void*, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HDC GetDC(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HDC GetWindowDC(HWND) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
INT ReleaseDC(HWND, HDC) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetSystemMetrics(INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
COLORREF GetSysColor(INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HBRUSH GetSysColorBrush(INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL GetCursorPos(POINT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL SetCursorPos(INT, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL TrackMouseEvent(TRACKMOUSEEVENT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL _TrackMouseEvent(TRACKMOUSEEVENT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
SHORT GetKeyState(INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
SHORT GetAsyncKeyState(INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
void InitCommonControls() {}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HICON LoadIconA(HINSTANCE, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HICON LoadIconW(HINSTANCE, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL DestroyIcon(HICON) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL DestroyCursor(HCURSOR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HCURSOR GetCursor() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL MessageBeep(UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT SetBkMode(HDC, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetBkMode(HDC) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL MaskBlt(HDC, INT, INT, INT, INT, HDC, INT, INT, HBITMAP, INT, INT, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HFONT CreateFontIndirectA(const LOGFONTA*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HFONT CreateFontA(INT, INT, INT, INT, INT, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
INT GetObjectA(HGDIOBJ, INT, LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetTextMetricsA(HDC, TEXTMETRICA*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL TextOutA(HDC, INT, INT, LPCSTR, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GetTextExtentPoint32A(HDC, LPCSTR, INT, SIZE*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT GetDeviceCaps(HDC, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT DrawTextA(HDC, LPCSTR, INT, LPRECT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT DrawTextW(HDC, LPCWSTR, INT, LPRECT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL DrawEdge(HDC, LPRECT, UINT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL DrawFocusRect(HDC, const RECT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
INT FrameRect(HDC, const RECT*, HBRUSH) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL Rectangle(HDC, INT, INT, INT, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HPEN CreatePen(INT, INT, COLORREF) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
BOOL MoveToEx(HDC, INT, INT, POINT*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL LineTo(HDC, INT, INT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL DrawIcon(HDC, INT, INT, HICON) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL DrawIconEx(HDC, INT, INT, HICON, INT, INT, UINT, HBRUSH, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
BOOL GradientFill(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return 0; }
HANDLE LoadImageA(HINSTANCE, LPCSTR, UINT, INT, INT, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
HBITMAP LoadBitmapA(HINSTANCE, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return nullptr; }
