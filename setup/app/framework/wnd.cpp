// Binding windows to their objects and dispatching through message maps.
#include "framework/wnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/data_exchange.h"
#include "framework/win_app.h"

namespace {

// A thread's windows and their objects: the permanent ones bound by the
// framework and the temporary wrappers made for handlers.
struct HandleMaps {
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};
thread_local HandleMaps maps;

// The message being dispatched, for Default() and reflection; nested sends
// save and restore it.
struct CurrentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT ctlColorType = 0;
};
thread_local CurrentMessage current;

// The object whose window is being made on this thread: it binds to the
// window's first message.
thread_local CWnd* creating = nullptr;

bool isCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

const AFX_MSGMAP_ENTRY* findEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->thunk; ++e) {
      if (e->message != message) continue;
      if (message == WM_COMMAND || message == WM_REFLECT_BASE + WM_COMMAND || message == WM_NOTIFY ||
          message == WM_REFLECT_BASE + WM_NOTIFY) {
        if (e->code != code) continue;
        if ((message == WM_COMMAND || message == WM_NOTIFY) && (id < e->idFirst || id > e->idLast)) continue;
      }
      return e;
    }
  }
  return nullptr;
}

}  // namespace

struct AfxBinding {
  static void bind(CWnd* wnd, HWND window) {
    wnd->m_hWnd = window;
    maps.permanent[window] = wnd;
  }
};

CWnd* afx::wndFromHandle(HWND window) { return CWnd::FromHandle(window); }
UINT afx::currentCtlColorType() { return current.ctlColorType; }

LRESULT AfxCallWndProc(CWnd* wnd, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const CurrentMessage saved = current;
  current = CurrentMessage{window, message, wParam, lParam,
                           isCtlColor(message) ? message - WM_CTLCOLORMSGBOX : saved.ctlColorType};
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  current = saved;
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go and may delete itself.
    if (wnd->m_hWnd == window) {
      maps.permanent.erase(window);
      wnd->m_hWnd = nullptr;
      wnd->m_pfnSuper = nullptr;
      wnd->PostNcDestroy();
    }
  }
  return result;
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  if (!wnd && creating) {
    wnd = creating;
    creating = nullptr;
    AfxBinding::bind(wnd, window);
  }
  if (!wnd) return DefWindowProcA(window, message, wParam, lParam);
  return AfxCallWndProc(wnd, window, message, wParam, lParam);
}

// Dialogs reach their object through AfxDlgProc (dialog.cpp), which uses
// these to bind at the first message.
namespace afx {
CWnd*& creatingWnd() { return creating; }
void bindWnd(CWnd* wnd, HWND window) { AfxBinding::bind(wnd, window); }
}  // namespace afx

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (toolTip_ && ::IsWindow(toolTip_)) ::DestroyWindow(toolTip_);
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // The object goes first: the window's last messages must not reach it.
    const HWND window = m_hWnd;
    if (m_pfnSuper) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    maps.permanent.erase(window);
    m_hWnd = nullptr;
    ::DestroyWindow(window);
  } else if (m_hWnd) {
    maps.permanent.erase(m_hWnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  const auto it = maps.permanent.find(window);
  return it == maps.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(window)) return wnd;
  auto& slot = maps.temporary[window];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = window;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  // The wrappers must not destroy the windows they stand for.
  for (auto& [window, wnd] : maps.temporary) wnd->m_hWnd = nullptr;
  maps.temporary.clear();
}

BOOL CWnd::Attach(HWND window) {
  if (!window || m_hWnd || !::IsWindow(window) || FromHandlePermanent(window)) return FALSE;
  AfxBinding::bind(this, window);
  return TRUE;
}

HWND CWnd::Detach() {
  const HWND window = m_hWnd;
  if (window) maps.permanent.erase(window);
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  if (!Attach(window)) return FALSE;
  PreSubclassWindow();
  const auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (!old) {
    Detach();
    return FALSE;
  }
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  const HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<INT>(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT_PTR idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  CREATESTRUCTA cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = reinterpret_cast<HMENU>(idOrMenu);
  cs.hInstance = AfxGetResourceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) return FALSE;
  CWnd* const saved = creating;
  creating = this;
  const HWND window = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                      cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  creating = saved;
  if (!window) {
    // A refusal inside WM_(NC)CREATE leaves the handle bound to nothing.
    if (m_hWnd) Detach();
    return FALSE;
  }
  // A class whose procedure is not the framework's still belongs to us.
  if (!m_hWnd) SubclassWindow(window);
  return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG* msg) {
  if (toolTipsEnabled_ && msg) FilterToolTipMessage(msg);
  return FALSE;
}

BOOL CWnd::EnableToolTips(BOOL enable) {
  const bool was = toolTipsEnabled_;
  toolTipsEnabled_ = enable != FALSE;
  if (!toolTipsEnabled_ && toolTip_) ::SendMessageA(toolTip_, TTM_POP, 0, 0);
  return was ? TRUE : FALSE;
}

INT_PTR CWnd::OnToolHitTest(POINT, TOOLINFOA*) const { return -1; }

void CWnd::FilterToolTipMessage(const MSG* msg) {
  const bool mouse = msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN ||
                     msg->message == WM_MOUSELEAVE;
  if (!mouse || !m_hWnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))) return;
  POINT point{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  ::MapWindowPoints(msg->hwnd, m_hWnd, &point, 1);
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = m_hWnd;
  const INT_PTR hit = msg->message == WM_MOUSELEAVE ? -1 : OnToolHitTest(point, &info);
  if (!toolTip_ && hit != -1) {
    constexpr DWORD kTipStyle = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
    toolTip_ = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, kTipStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, ::GetAncestor(m_hWnd, GA_ROOT), nullptr, nullptr, nullptr);
    if (!toolTip_) return;
    ::SendMessageA(toolTip_, TTM_ACTIVATE, TRUE, 0);
  }
  if (!toolTip_) return;
  if (hit != lastTool_ || info.hwnd != lastToolWindow_) {
    TOOLINFOA old{};
    old.cbSize = sizeof old;
    old.hwnd = lastToolWindow_;
    old.uId = static_cast<UINT_PTR>(lastTool_);
    if (lastTool_ != -1) ::SendMessageA(toolTip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&old));
    ::SendMessageA(toolTip_, TTM_POP, 0, 0);
    lastTool_ = hit;
    lastToolWindow_ = info.hwnd;
    if (hit != -1) {
      info.uId = static_cast<UINT_PTR>(hit);
      if (!info.lpszText) info.lpszText = LPSTR_TEXTCALLBACKA;
      ::SendMessageA(toolTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
  }
  if (hit == -1) return;
  // The tip hears the message as if it came to the tool's window.
  POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  ::MapWindowPoints(msg->hwnd, info.hwnd, &at, 1);
  MSG relayed = *msg;
  relayed.hwnd = info.hwnd;
  relayed.lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
  ::SendMessageA(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}
void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  const AFX_MSGMAP* map = GetMessageMap();
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  if (message == WM_REFLECT_BASE + WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    entry = header ? findEntry(map, message, header->code, 0) : nullptr;
  } else if (isCtlColor(message)) {
    entry = findEntry(map, WM_CTLCOLOR, 0, 0);
  } else if (message == WM_REFLECT_BASE + WM_COMMAND) {
    entry = findEntry(map, message, HIWORD(wParam), 0);
  } else if (message >= WM_REFLECT_BASE && isCtlColor(message - WM_REFLECT_BASE)) {
    entry = findEntry(map, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
  } else {
    entry = findEntry(map, message, 0, 0);
  }
  if (!entry) return FALSE;
  *result = entry->thunk(this, wParam, lParam);
  if (message == WM_REFLECT_BASE + WM_NOTIFY && entry->idFirst == afx::kReflectPassOn) return FALSE;
  // A reflected colour or a declined one (null) leaves it to the next in line.
  if ((message >= WM_REFLECT_BASE && isCtlColor(message - WM_REFLECT_BASE)) && !*result) return FALSE;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reflected messages are the framework's own: nothing below knows them.
  if (message >= WM_REFLECT_BASE) return 0;
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  const HWND control = reinterpret_cast<HWND>(lParam);
  if (control) {
    // The control sees its own notification first.
    LRESULT ignored = 0;
    if (ReflectLastMsg(control, &ignored)) return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = findEntry(GetMessageMap(), WM_COMMAND, code, id);
  if (!entry) return FALSE;
  entry->thunk(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return FALSE;
  // The control sees its own notification first.
  if (header->hwndFrom && ReflectLastMsg(header->hwndFrom, result)) return TRUE;
  const AFX_MSGMAP_ENTRY* entry = findEntry(GetMessageMap(), WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
  if (!entry) return FALSE;
  *result = entry->thunk(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      LRESULT r = 0;
      if (!OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &r)) return FALSE;
      if (result) *result = r;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  CWnd* wnd = FromHandlePermanent(child);
  if (!wnd) return FALSE;
  return wnd->OnChildNotify(current.message, current.wParam, current.lParam, result);
}

LRESULT CWnd::Default() { return DefWindowProc(current.message, current.wParam, current.lParam); }

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  using ThisClass = CWnd;
  static const AFX_MSGMAP_ENTRY entries[] = {
      ON_WM_CTLCOLOR(){0, 0, 0, 0, nullptr},
  };
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.failed() ? FALSE : TRUE;
}

HBRUSH CWnd::OnCtlColor(HDC, CWnd* control, UINT) {
  LRESULT reflected = 0;
  if (control && ReflectLastMsg(control->m_hWnd, &reflected) && reflected) return reinterpret_cast<HBRUSH>(reflected);
  return reinterpret_cast<HBRUSH>(Default());
}


int CWnd::OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnMouseHover(UINT, POINT) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return PostMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
}
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(RECT* rect) const {
  auto* points = reinterpret_cast<POINT*>(rect);
  ::ScreenToClient(m_hWnd, &points[0]);
  ::ScreenToClient(m_hWnd, &points[1]);
}
void CWnd::ClientToScreen(RECT* rect) const {
  auto* points = reinterpret_cast<POINT*>(rect);
  ::ClientToScreen(m_hWnd, &points[0]);
  ::ClientToScreen(m_hWnd, &points[1]);
}
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text ? text : ""); }
std::string CWnd::GetWindowText() const {
  const INT length = GetWindowTextLengthA(m_hWnd);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const INT copied = GetWindowTextA(m_hWnd, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCSTR text) { SetDlgItemTextA(m_hWnd, id, text ? text : ""); }
std::string CWnd::GetDlgItemText(int id) const {
  const HWND control = ::GetDlgItem(m_hWnd, id);
  return control ? FromHandle(control)->GetWindowText() : std::string();
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL modifyLong(HWND window, INT index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, index));
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongA(window, index, static_cast<LONG>(changed));
  if (flags)
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return modifyLong(m_hWnd, GWL_STYLE, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return modifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}
void CWnd::SetFont(HFONT font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}
BOOL CWnd::IsWindow() const { return ::IsWindow(m_hWnd); }
