// What the system does with the messages a procedure leaves: DefWindowProc,
// and the dialog manager's handling of dialogs (#32770).
#include <algorithm>

#include "machine/wide_text.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/window.h"
#include "user32/dialog_info.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr size_t kMaxText = rc::kMaxTextUnits * 64;

std::u16string textOf(LPARAM text, bool ansi) {
  if (!text) return {};
  if (ansi) {
    const char* s = reinterpret_cast<const char*>(text);
    size_t n = 0;
    while (n < kMaxText && s[n]) ++n;
    return ansi::widen(std::string_view(s, n));
  }
  const auto* s = reinterpret_cast<LPCWSTR>(text);
  return std::u16string(s, wide::boundedLength(s, kMaxText - 1));
}

LRESULT copyText(const std::u16string& text, WPARAM units, LPARAM buffer, bool ansi) {
  if (!buffer || units == 0) return 0;
  if (ansi) {
    const std::string narrow = ansi::narrow(text);
    const size_t n = std::min<size_t>(narrow.size(), units - 1);
    auto* out = reinterpret_cast<char*>(buffer);
    narrow.copy(out, n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
  }
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  const size_t n = std::min<size_t>(text.size(), units - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// The brush a window's background is filled with: its class's (a brush or a
// system colour index + 1), none for a class without one.
HBRUSH backgroundOf(HWND window) {
  std::lock_guard l(lock());
  Window* w = find(window);
  if (!w || !w->windowClass) return nullptr;
  return w->windowClass->background;
}

HBRUSH brushOf(HBRUSH b) {
  const auto v = reinterpret_cast<uintptr_t>(b);
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<INT>(v - 1));
  return b;
}

LRESULT ctlColor(UINT message, WPARAM dc) {
  const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  SetTextColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(reinterpret_cast<HDC>(dc), GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_BTNFACE));
}

LRESULT hitTest(HWND window, LPARAM at) {
  std::lock_guard l(lock());
  Window* w = find(window);
  if (!w) return HTNOWHERE;
  const POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  const POINT origin = clientOrigin(*w);
  const RECT c = clientInWindow(*w);
  const LONG cw = c.right - c.left, ch = c.bottom - c.top;
  if (p.x >= origin.x && p.x < origin.x + cw && p.y >= origin.y && p.y < origin.y + ch) return HTCLIENT;
  const RECT n = nonClient(w->style, w->exStyle);
  if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < origin.y && p.y >= origin.y - kCaptionHeight) return HTCAPTION;
  (void)n;
  return HTNOWHERE;
}

}  // namespace

LRESULT defaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool ansi) {
  switch (message) {
    case WM_NCCREATE: {
      if (lParam) {
        // The name was stored from the creation call already.
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      std::lock_guard l(lock());
      Window* w = find(window);
      if (!w) return FALSE;
      w->text = textOf(lParam, ansi);
      touch(w);
      return TRUE;
    }
    case WM_GETTEXT: {
      std::u16string t;
      {
        std::lock_guard l(lock());
        Window* w = find(window);
        if (!w) return 0;
        t = w->text;
      }
      return copyText(t, wParam, lParam, ansi);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard l(lock());
      Window* w = find(window);
      return w ? static_cast<LRESULT>(ansi ? ansi::narrow(w->text).size() : w->text.size()) : 0;
    }
    case WM_SETFONT: {
      std::lock_guard l(lock());
      if (Window* w = find(window)) {
        w->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) touch(w);
      }
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard l(lock());
      Window* w = find(window);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) {
        HWND top = GetAncestor(window, GA_ROOT);
        PostMessageW(top ? top : window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH b = brushOf(backgroundOf(window));
      if (!b) return 0;
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return ctlColor(message, wParam);
    case WM_NCHITTEST: return hitTest(window, lParam);
    case WM_SETCURSOR: {
      // A child's parent decides first; then the class cursor over the client area.
      HWND parent = nullptr;
      HCURSOR cursor = nullptr;
      {
        std::lock_guard l(lock());
        Window* w = find(window);
        if (!w) return FALSE;
        if (w->style & WS_CHILD) parent = w->parent;
        if (w->windowClass) cursor = w->windowClass->cursor;
      }
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
        SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = GetParent(window);
      if (parent && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
        const LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(window);
      return 0;
    case WM_SETICON: {
      std::lock_guard l(lock());
      Window* w = find(window);
      if (!w) return 0;
      const auto key = wParam ? "icon.big" : "icon.small";
      const auto old = w->properties[key];
      w->properties[key] = reinterpret_cast<HANDLE>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard l(lock());
      Window* w = find(window);
      if (!w) return 0;
      auto it = w->properties.find(wParam ? "icon.big" : "icon.small");
      return it == w->properties.end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    default: return 0;
  }
}

namespace {

HWND firstTabStop(Window* d) {
  for (HWND c : d->children)
    if (Window* k = find(c); k && k->visible && k->enabled && (k->style & WS_TABSTOP)) return c;
  return nullptr;
}

// Where a dialog gives the focus when it gets it: the control that had it
// last, else its first tab stop; lock held.
HWND returningFocus(Window* w) {
  if (!w) return nullptr;
  if (const DialogInfo* d = dialogInfo(w); d && find(d->lastFocus)) return d->lastFocus;
  return firstTabStop(w);
}

// The dialog procedure's answer, else the dialog manager's.
LRESULT dialogMessage(DLGPROC procedure, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR handled = procedure ? procedure(dialog, message, wParam, lParam) : FALSE;
  if (handled) {
    switch (message) {
      case WM_INITDIALOG:
      case WM_COMMAND:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: return handled;
      default: {
        std::lock_guard l(lock());
        Window* w = find(dialog);
        if (!w) return 0;
        const LONG_PTR result = dialogLong(*w, DWLP_MSGRESULT);
        return result ? result : handled;
      }
    }
  }
  return dialogDefault(dialog, message, wParam, lParam);
}

}  // namespace

// The dialog class's procedure: the dialog procedure first, then the dialog
// manager. A dialog made by CreateWindow rather than from a template gets
// its record here; every dialog lets go of it after its last message.
LRESULT dialogClassProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC procedure;
  {
    std::lock_guard l(lock());
    Window* w = find(dialog);
    if (!w) return 0;
    if (message == WM_NCCREATE && !dialogInfo(w)) giveDialogInfo(*w, 0, false);
    procedure = reinterpret_cast<DLGPROC>(dialogLong(*w, DWLP_DLGPROC));
    setDialogLong(*w, DWLP_MSGRESULT, 0);
  }
  if (message == WM_NCDESTROY) {
    const LRESULT r = dialogMessage(procedure, dialog, message, wParam, lParam);
    setControlRecord(dialog, nullptr);
    return r;
  }
  return dialogMessage(procedure, dialog, message, wParam, lParam);
}


LRESULT dialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  bool ansi = false;
  {
    std::lock_guard l(lock());
    Window* w = find(dialog);
    if (!w) return 0;
    ansi = !w->unicode;
  }
  switch (message) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto b = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      if (!b) b = GetSysColorBrush(COLOR_BTNFACE);
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(dc, &r, b);
      return 1;
    }
    case DM_GETDEFID: {
      std::lock_guard l(lock());
      const DialogInfo* d = dialogInfo(find(dialog));
      return d ? static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(d->defaultId), DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: {
      std::lock_guard l(lock());
      if (DialogInfo* d = dialogInfo(find(dialog))) d->defaultId = static_cast<INT>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (next) SetFocus(next);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND target = nullptr;
        {
          std::lock_guard l(lock());
          target = returningFocus(find(dialog));
        }
        if (target) SetFocus(target);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND target = nullptr;
      {
        std::lock_guard l(lock());
        target = returningFocus(find(dialog));
      }
      if (target) SetFocus(target);
      return 0;
    }
    case WM_GETTEXT:
    case WM_SETTEXT:
    case WM_GETTEXTLENGTH: return defaultProcedure(dialog, message, wParam, lParam, ansi);
    default: return defaultProcedure(dialog, message, wParam, lParam, ansi);
  }
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::defaultProcedure(window, message, wParam, lParam, true);
}
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::defaultProcedure(window, message, wParam, lParam, false);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool wideProcedure = win::isBuiltInProcedure(procedure) || procedure == &DefWindowProcW;
  return win::callProcedure(procedure, !wideProcedure, window, message, wParam, lParam, true);
}
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool ansiProcedure = procedure == &DefWindowProcA;
  return win::callProcedure(procedure, ansiProcedure, window, message, wParam, lParam, false);
}
