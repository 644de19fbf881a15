// Message maps: each window class lists the messages it handles in a static
// table chained to its base class's table; dispatch walks the chain from the
// most derived class, so a derived entry hides the base's for the same
// message.
//
//   class CMyDlg : public CDialog { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_WM_PAINT()
//     ON_BN_CLICKED(1001, &CMyDlg::OnNext)
//     ON_MESSAGE(WM_USER + 5, &CMyDlg::OnFive)
//   END_MESSAGE_MAP()
//
// Each entry holds a thunk made for the handler's exact signature, so a
// handler of the wrong shape fails to compile instead of being called with
// the wrong arguments.
#pragma once

#include <type_traits>

#include "platform/window.h"

class CWnd;

using AfxThunk = LRESULT (*)(CWnd* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT message;  // the window message, or a pseudo message below
  UINT code;     // WM_COMMAND's notification code
  UINT idFirst;  // WM_COMMAND's control ids (0, 0 for any)
  UINT idLast;
  AfxThunk thunk;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*base)();  // null for the root
  const AFX_MSGMAP_ENTRY* entries;
};

// All WM_CTLCOLOR* messages reach one entry; the control type is the
// message's offset from WM_CTLCOLORMSGBOX.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;
// A notification a parent reflects to the control that sent it arrives at
// the control as this base plus the parent's message.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

namespace afx {

template <typename T>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};

template <auto Fn>
auto* self(CWnd* w) {
  return static_cast<typename MemberOf<decltype(Fn)>::Class*>(w);
}

inline POINT pointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

// The window's framework object: its own when it has one, else a temporary
// wrapper that lives until the next idle; null for no window.
CWnd* wndFromHandle(HWND window);
// The control type of the WM_CTLCOLOR* message being dispatched.
UINT currentCtlColorType();

// One thunk per handler shape, named for the message shape it unpacks.
template <auto Fn>
LRESULT thunkVoid(CWnd* w, WPARAM, LPARAM) {
  (self<Fn>(w)->*Fn)();
  return 0;
}
template <auto Fn>
LRESULT thunkMessage(CWnd* w, WPARAM wp, LPARAM lp) {
  return (self<Fn>(w)->*Fn)(wp, lp);
}
template <auto Fn>
LRESULT thunkCommandRange(CWnd* w, WPARAM wp, LPARAM) {
  (self<Fn>(w)->*Fn)(LOWORD(wp));
  return 0;
}
template <auto Fn>
LRESULT thunkEraseBkgnd(CWnd* w, WPARAM wp, LPARAM) {
  return (self<Fn>(w)->*Fn)(reinterpret_cast<HDC>(wp));
}
template <auto Fn>
LRESULT thunkCtlColor(CWnd* w, WPARAM wp, LPARAM lp) {
  return reinterpret_cast<LRESULT>((self<Fn>(w)->*Fn)(reinterpret_cast<HDC>(wp), wndFromHandle(reinterpret_cast<HWND>(lp)),
                                                      currentCtlColorType()));
}
template <auto Fn>
LRESULT thunkCtlColorReflect(CWnd* w, WPARAM wp, LPARAM) {
  return reinterpret_cast<LRESULT>((self<Fn>(w)->*Fn)(reinterpret_cast<HDC>(wp), currentCtlColorType()));
}
template <auto Fn>
LRESULT thunkActivate(CWnd* w, WPARAM wp, LPARAM lp) {
  (self<Fn>(w)->*Fn)(LOWORD(wp), wndFromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp) != 0);
  return 0;
}
template <auto Fn>
LRESULT thunkSysCommand(CWnd* w, WPARAM wp, LPARAM lp) {
  (self<Fn>(w)->*Fn)(static_cast<UINT>(wp), lp);
  return 0;
}
template <auto Fn>
LRESULT thunkTimer(CWnd* w, WPARAM wp, LPARAM) {
  (self<Fn>(w)->*Fn)(static_cast<UINT_PTR>(wp));
  return 0;
}
template <auto Fn>
LRESULT thunkMouse(CWnd* w, WPARAM wp, LPARAM lp) {
  (self<Fn>(w)->*Fn)(static_cast<UINT>(wp), pointOf(lp));
  return 0;
}
template <auto Fn>
LRESULT thunkSetCursor(CWnd* w, WPARAM wp, LPARAM lp) {
  return (self<Fn>(w)->*Fn)(wndFromHandle(reinterpret_cast<HWND>(wp)), LOWORD(static_cast<uintptr_t>(lp)),
                            HIWORD(static_cast<uintptr_t>(lp)));
}
template <auto Fn>
LRESULT thunkShowWindow(CWnd* w, WPARAM wp, LPARAM lp) {
  (self<Fn>(w)->*Fn)(wp != 0, static_cast<UINT>(lp));
  return 0;
}
// WM_NOTIFY handlers set their answer through the result pointer.
template <auto Fn>
LRESULT thunkNotify(CWnd* w, WPARAM, LPARAM lp) {
  LRESULT result = 0;
  (self<Fn>(w)->*Fn)(reinterpret_cast<NMHDR*>(lp), &result);
  return result;
}
// Marks a reflected notification that the parent handles as well.
inline constexpr UINT kReflectPassOn = 1;
template <auto Fn>
LRESULT thunkNotifyRange(CWnd* w, WPARAM, LPARAM lp) {
  LRESULT result = 0;
  auto* header = reinterpret_cast<NMHDR*>(lp);
  (self<Fn>(w)->*Fn)(static_cast<UINT>(header->idFrom), header, &result);
  return result;
}
template <auto Fn>
LRESULT thunkCreate(CWnd* w, WPARAM, LPARAM lp) {
  return (self<Fn>(w)->*Fn)(reinterpret_cast<CREATESTRUCTA*>(lp));
}

}  // namespace afx

#define DECLARE_MESSAGE_MAP()                        \
 public:                                             \
  static const AFX_MSGMAP* GetThisMessageMap();      \
  const AFX_MSGMAP* GetMessageMap() const override;  \
                                                     \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }            \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                            \
    using ThisClass [[maybe_unused]] = theClass;                                               \
    using TheBaseClass = baseClass;                                                            \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                              \
  { 0, 0, 0, 0, nullptr }                                              \
  }                                                                    \
  ;                                                                    \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                         \
  }

// Any message: LRESULT Handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) {message, 0, 0, 0, &afx::thunkMessage<fn>},
// WM_COMMAND from a control or menu id: void Handler().
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, id, id, &afx::thunkVoid<fn>},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, code, id, id, &afx::thunkVoid<fn>},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
// void Handler(UINT id) for every id of first..last.
#define ON_COMMAND_RANGE(first, last, fn) {WM_COMMAND, 0, first, last, &afx::thunkCommandRange<fn>},
#define ON_CONTROL_RANGE(code, first, last, fn) {WM_COMMAND, code, first, last, &afx::thunkCommandRange<fn>},

// Window messages, each with its MFC-shaped handler; HDCs stand for the
// device contexts.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, &afx::thunkCreate<&ThisClass::OnCreate>},     // int (CREATESTRUCTA*)
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &afx::thunkVoid<&ThisClass::OnDestroy>},    // void ()
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &afx::thunkVoid<&ThisClass::OnClose>},          // void ()
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::thunkVoid<&ThisClass::OnPaint>},          // void ()
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, &afx::thunkEraseBkgnd<&ThisClass::OnEraseBkgnd>},  // BOOL (HDC)
// HBRUSH (HDC, CWnd* control, UINT ctlType); null: the default colours.
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, 0, 0, 0, &afx::thunkCtlColor<&ThisClass::OnCtlColor>},
// void (UINT state, CWnd* other, BOOL minimised)
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, &afx::thunkActivate<&ThisClass::OnActivate>},
// void (UINT command, LPARAM)
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &afx::thunkSysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &afx::thunkTimer<&ThisClass::OnTimer>},  // void (UINT_PTR id)
// void (UINT flags, POINT point)
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, &afx::thunkMouse<&ThisClass::OnMouseMove>},
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, 0, &afx::thunkMouse<&ThisClass::OnLButtonDown>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &afx::thunkMouse<&ThisClass::OnLButtonUp>},
#define ON_WM_MOUSEHOVER() {WM_MOUSEHOVER, 0, 0, 0, &afx::thunkMouse<&ThisClass::OnMouseHover>},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, &afx::thunkVoid<&ThisClass::OnMouseLeave>},  // void ()
// BOOL (CWnd* window, UINT hitTest, UINT message)
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, &afx::thunkSetCursor<&ThisClass::OnSetCursor>},
// void (BOOL shown, UINT status)
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, &afx::thunkShowWindow<&ThisClass::OnShowWindow>},

// WM_NOTIFY of `code` from the control `id`: void (NMHDR*, LRESULT* result).
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, static_cast<UINT>(code), id, id, &afx::thunkNotify<fn>},
// The same for every id of first..last: void (UINT id, NMHDR*, LRESULT* result).
#define ON_NOTIFY_RANGE(code, first, last, fn) \
  {WM_NOTIFY, static_cast<UINT>(code), first, last, &afx::thunkNotifyRange<fn>},

// Reflection: the parent hands these notifications back to the control that
// sent them before (WM_COMMAND) or inside (WM_CTLCOLOR*) its own
// default handling; a control's entry that handles one ends it there.
// void (); the parent's own entry for the same notification is then skipped.
#define ON_CONTROL_REFLECT(code, fn) {WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, &afx::thunkVoid<fn>},
// A WM_NOTIFY the control sent, handed back to it: void (NMHDR*, LRESULT*);
// the parent's own entry for it is then skipped.
#define ON_NOTIFY_REFLECT(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, &afx::thunkNotify<fn>},
// The same, after which the parent's own entry runs too: the control only
// follows the notification, the parent acts on it.
#define ON_NOTIFY_REFLECT_PASS(code, fn) \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), afx::kReflectPassOn, 0, &afx::thunkNotify<fn>},
// HBRUSH CtlColor(HDC, UINT ctlType); null lets the parent colour it.
#define ON_WM_CTLCOLOR_REFLECT() \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, &afx::thunkCtlColorReflect<&ThisClass::CtlColor>},
