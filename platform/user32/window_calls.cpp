// The window calls over the table: texts, states, geometry, relations, longs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace win = qv::platform::win;
using win::Window;

namespace {

// Runs `f` on the window under the lock; `fallback` for a stale handle.
template <class F, class R>
R withWindow(HWND window, R fallback, F f) {
  std::lock_guard l(win::lock());
  Window* w = win::find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  return f(w);
}

bool isTopLevel(const Window* w) { return !(w->style & WS_CHILD); }

}  // namespace

HWND GetDlgItem(HWND dialog, INT id) {
  std::lock_guard l(win::lock());
  Window* d = win::find(dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND c : d->children)
    if (Window* k = win::find(c); k && k->id == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

INT GetDlgCtrlID(HWND control) {
  return withWindow(control, 0, [](Window* w) { return isTopLevel(w) ? 0 : w->id; });
}
BOOL IsWindow(HWND window) {
  if (win::isForeign(window)) return win::foreignAlive(window) ? TRUE : FALSE;
  std::lock_guard l(win::lock());
  return win::find(window) ? TRUE : FALSE;
}
BOOL IsWindowVisible(HWND window) {
  if (win::isForeign(window)) return win::foreignAlive(window) ? TRUE : FALSE;
  return withWindow(window, FALSE, [](Window* w) {
    for (; w; w = (w->style & WS_CHILD) ? win::find(w->parent) : nullptr)
      if (!w->visible) return FALSE;
    return TRUE;
  });
}
BOOL IsWindowEnabled(HWND window) {
  return withWindow(window, FALSE, [](Window* w) { return w->enabled ? TRUE : FALSE; });
}
HWND GetParent(HWND window) {
  return withWindow(window, static_cast<HWND>(nullptr), [](Window* w) { return isTopLevel(w) ? w->owner : w->parent; });
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
INT GetWindowTextW(HWND window, LPWSTR buffer, INT maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  return static_cast<INT>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxChars), reinterpret_cast<LPARAM>(buffer)));
}
INT GetWindowTextA(HWND window, LPSTR buffer, INT maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  return static_cast<INT>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxChars), reinterpret_cast<LPARAM>(buffer)));
}
INT GetWindowTextLengthW(HWND window) { return static_cast<INT>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }
INT GetWindowTextLengthA(HWND window) { return static_cast<INT>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)); }
BOOL SetDlgItemTextW(HWND dialog, INT id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}
BOOL SetDlgItemTextA(HWND dialog, INT id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}
UINT GetDlgItemTextW(HWND dialog, INT id, LPWSTR buffer, INT maxChars) {
  if (buffer && maxChars > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextW(c, buffer, maxChars)) : 0;
}
UINT GetDlgItemTextA(HWND dialog, INT id, LPSTR buffer, INT maxChars) {
  if (buffer && maxChars > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buffer, maxChars)) : 0;
}
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned) {
  WCHAR buffer[32];
  const UINT n = GetDlgItemTextW(dialog, id, buffer, 32);
  if (translated) *translated = FALSE;
  size_t i = 0;
  while (i < n && buffer[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < n && buffer[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i == n) return 0;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (buffer[i] < u'0' || buffer[i] > u'9') return 0;
    v = v * 10 + (buffer[i] - u'0');
    if (v > 0xFFFFFFFFll) return 0;
  }
  if (negative) v = -v;
  if (isSigned && (v > INT32_MAX || v < INT32_MIN)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}
BOOL SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<INT>(value));
  else std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

BOOL ShowWindow(HWND window, INT command) {
  if (win::isForeign(window)) return win::sendForeign(window, WM_SHOWWINDOW, command != SW_HIDE, 0, true) ? TRUE : FALSE;
  bool was = false, topLevel = false, activeGone = false;
  {
    std::lock_guard l(win::lock());
    Window* w = win::find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    was = w->visible;
    w->visible = command != SW_HIDE;
    topLevel = isTopLevel(w);
    activeGone = was && !w->visible;
    win::touch(w);
    if (Window* p = win::find(w->parent); p && !topLevel) win::touch(p);
  }
  if (was != (command != SW_HIDE)) SendMessageW(window, WM_SHOWWINDOW, command != SW_HIDE, 0);
  if (topLevel && command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_MINIMIZE)
    win::activate(window, WA_ACTIVE);
  if (activeGone && GetActiveWindow() == window) win::forgetWindow(window);
  return was ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool changed = false;
  const BOOL wasDisabled = withWindow(window, FALSE, [&](Window* w) {
    const BOOL was = w->enabled ? FALSE : TRUE;
    changed = w->enabled != (enable != FALSE);
    w->enabled = enable != FALSE;
    win::touch(w);
    return was;
  });
  if (changed) SendMessageW(window, WM_ENABLE, enable, 0);
  if (changed && !enable && (GetFocus() == window)) SetFocus(nullptr);
  return wasDisabled;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, INT x, INT y, INT cx, INT cy, UINT flags) {
  bool moved = false, sized = false, activateIt = false;
  RECT client{};
  {
    std::lock_guard l(win::lock());
    Window* w = win::find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (!(flags & SWP_NOMOVE) && (x != w->rect.left || y != w->rect.top)) {
      w->rect = {x, y, x + width, y + height};
      moved = true;
    }
    if (!(flags & SWP_NOSIZE) && (std::max(0, cx) != width || std::max(0, cy) != height)) {
      w->rect.right = w->rect.left + std::max(0, cx);
      w->rect.bottom = w->rect.top + std::max(0, cy);
      sized = true;
    }
    if (!(flags & SWP_NOZORDER) && isTopLevel(w)) {
      if (insertAfter == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        win::raise(window);
      } else if (insertAfter == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        win::raise(window);
      } else if (insertAfter == HWND_TOP) {
        win::raise(window);
      } else if (insertAfter == HWND_BOTTOM) {
        win::lower(window);
      } else if (win::find(insertAfter)) {
        win::placeBehind(window, insertAfter);
      }
    } else if (!(flags & SWP_NOZORDER)) {
      // Children: z-order among siblings follows the same words.
      if (Window* p = win::find(w->parent)) {
        auto& k = p->children;
        std::erase(k, window);
        if (insertAfter == HWND_BOTTOM) k.push_back(window);
        else if (auto at = std::find(k.begin(), k.end(), insertAfter); at != k.end()) k.insert(at + 1, window);
        else k.insert(k.begin(), window);
      }
    }
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    activateIt = isTopLevel(w) && w->visible && !(flags & SWP_NOACTIVATE);
    client = win::clientInWindow(*w);
    win::touch(w);
    if (Window* p = win::find(w->parent); p && !isTopLevel(w)) win::touch(p);
  }
  if (moved) SendMessageW(window, WM_MOVE, 0, 0);
  if (sized)
    SendMessageW(window, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  if (activateIt) win::activate(window, WA_ACTIVE);
  return TRUE;
}

BOOL MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
BOOL IsIconic(HWND) { return FALSE; }
BOOL IsZoomed(HWND) { return FALSE; }

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withWindow(window, FALSE, [&](Window* w) {
    const RECT c = win::clientInWindow(*w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
  });
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withWindow(window, FALSE, [&](Window* w) {
    LONG dx = 0, dy = 0;
    if (!isTopLevel(w))
      if (Window* p = win::find(w->parent)) {
        const POINT o = win::clientOrigin(*p);
        dx = o.x, dy = o.y;
      }
    *rect = {w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
    return TRUE;
  });
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point) return FALSE;
  return withWindow(window, FALSE, [&](Window* w) {
    const POINT o = win::clientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
  });
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point) return FALSE;
  return withWindow(window, FALSE, [&](Window* w) {
    const POINT o = win::clientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
  });
}

INT MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if (!points && count) return 0;
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) points[i].x += dx, points[i].y += dy;
  return static_cast<INT>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  const RECT n = win::nonClient(style, exStyle);
  rect->left -= n.left;
  rect->top -= n.top;
  rect->right += n.right;
  rect->bottom += n.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL CheckDlgButton(HWND dialog, INT id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, INT id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, INT first, INT last, INT check) {
  std::vector<std::pair<HWND, UINT>> buttons;
  {
    std::lock_guard l(win::lock());
    const Window* d = win::find(dialog);
    if (!d) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    for (HWND c : d->children)
      if (const Window* k = win::find(c); k && k->id >= first && k->id <= last)
        buttons.emplace_back(c, k->id == check ? BST_CHECKED : BST_UNCHECKED);
  }
  // The buttons keep their checks themselves, and their procedures run without the lock.
  for (const auto& [button, state] : buttons) SendMessageW(button, BM_SETCHECK, state, 0);
  return TRUE;
}

namespace {

LONG_PTR styleOf(const Window* w) {
  return static_cast<LONG_PTR>(static_cast<DWORD>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED)));
}

LONG_PTR getLong(HWND window, INT index, bool ansi) {
  return withWindow(window, LONG_PTR{0}, [&](Window* w) -> LONG_PTR {
    if (index >= 0) {
      if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      LONG_PTR v = 0;
      std::memcpy(&v, w->extra.data() + index, sizeof v);
      return v;
    }
    switch (index) {
      case GWL_STYLE: return styleOf(w);
      case GWL_EXSTYLE: return w->exStyle;
      case GWLP_ID: return w->id;
      case GWLP_USERDATA: return w->userData;
      case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
      case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(isTopLevel(w) ? w->owner : w->parent);
      case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->module ? w->module : (w->windowClass ? w->windowClass->module : nullptr));
      default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    (void)ansi;
  });
}

LONG_PTR setLong(HWND window, INT index, LONG_PTR value, bool ansi) {
  bool styleChanged = false;
  const LONG_PTR old = withWindow(window, LONG_PTR{0}, [&](Window* w) -> LONG_PTR {
    LONG_PTR old = 0;
    if (index >= 0) {
      // The class's own record is the system's to replace.
      if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size() ||
          win::touchesRecord(*w, static_cast<size_t>(index), sizeof(LONG_PTR))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      std::memcpy(&old, w->extra.data() + index, sizeof old);
      std::memcpy(w->extra.data() + index, &value, sizeof value);
      return old;
    }
    switch (index) {
      case GWLP_USERDATA: old = w->userData; w->userData = value; break;
      case GWLP_ID: old = w->id; w->id = static_cast<INT>(value); break;
      case GWLP_WNDPROC:
        // Subclassing: the new procedure gets the texts of the call that set it.
        old = reinterpret_cast<LONG_PTR>(w->procedure);
        if (!value) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        w->procedure = reinterpret_cast<WNDPROC>(value);
        w->unicode = !ansi || win::isBuiltInProcedure(w->procedure);
        break;
      case GWLP_HWNDPARENT:
        if (!isTopLevel(w)) break;
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        break;
      case GWL_STYLE:
        // Visibility and enabling keep their own calls.
        old = styleOf(w);
        w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED)) | (w->style & WS_CHILD);
        styleChanged = true;
        win::touch(w);
        break;
      case GWL_EXSTYLE:
        old = w->exStyle;
        w->exStyle = static_cast<DWORD>(value);
        win::touch(w);
        break;
      default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    return old;
  });
  (void)styleChanged;
  return old;
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND window, INT index) { return getLong(window, index, false); }
LONG_PTR GetWindowLongPtrA(HWND window, INT index) { return getLong(window, index, true); }
LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value) { return setLong(window, index, value, false); }
LONG_PTR SetWindowLongPtrA(HWND window, INT index, LONG_PTR value) { return setLong(window, index, value, true); }
LONG GetWindowLongA(HWND window, INT index) { return static_cast<LONG>(getLong(window, index, true)); }
LONG GetWindowLongW(HWND window, INT index) { return static_cast<LONG>(getLong(window, index, false)); }
LONG SetWindowLongA(HWND window, INT index, LONG value) {
  return static_cast<LONG>(setLong(window, index, index == GWL_EXSTYLE || index == GWL_STYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value, true));
}
LONG SetWindowLongW(HWND window, INT index, LONG value) {
  return static_cast<LONG>(setLong(window, index, index == GWL_EXSTYLE || index == GWL_STYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value, false));
}

namespace {

std::string propertyName(LPCSTR name) {
  if (!name) return {};
  if ((reinterpret_cast<uintptr_t>(name) >> 16) == 0) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  size_t n = 0;
  while (n < 256 && name[n]) ++n;
  return "user." + std::string(name, n);
}

}  // namespace

BOOL SetPropA(HWND window, LPCSTR name, HANDLE value) {
  if (!name) return FALSE;
  return withWindow(window, FALSE, [&](Window* w) {
    w->properties[propertyName(name)] = value;
    return TRUE;
  });
}
HANDLE GetPropA(HWND window, LPCSTR name) {
  return withWindow(window, static_cast<HANDLE>(nullptr), [&](Window* w) -> HANDLE {
    auto it = w->properties.find(propertyName(name));
    return it == w->properties.end() ? nullptr : it->second;
  });
}
HANDLE RemovePropA(HWND window, LPCSTR name) {
  return withWindow(window, static_cast<HANDLE>(nullptr), [&](Window* w) -> HANDLE {
    auto it = w->properties.find(propertyName(name));
    if (it == w->properties.end()) return nullptr;
    HANDLE v = it->second;
    w->properties.erase(it);
    return v;
  });
}

HWND GetWindow(HWND window, UINT relation) {
  return withWindow(window, static_cast<HWND>(nullptr), [&](Window* w) -> HWND {
    if (relation == GW_OWNER) return isTopLevel(w) ? w->owner : nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    // Siblings, top of the z-order first.
    std::vector<HWND> siblings;
    if (isTopLevel(w)) {
      siblings = win::topLevelWindows();
      std::reverse(siblings.begin(), siblings.end());
    } else if (Window* p = win::find(w->parent)) {
      siblings = p->children;
    }
    if (siblings.empty()) return nullptr;
    auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
      case GW_HWNDFIRST: return siblings.front();
      case GW_HWNDLAST: return siblings.back();
      case GW_HWNDNEXT: return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
      case GW_HWNDPREV: return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
      default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
  });
}

HWND GetTopWindow(HWND window) {
  if (window) return GetWindow(window, GW_CHILD);
  std::lock_guard l(win::lock());
  const auto all = win::topLevelWindows();
  return all.empty() ? nullptr : all.back();
}

HWND GetDesktopWindow() { return nullptr; }

BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard l(win::lock());
  Window* w = win::find(window);
  while (w && !isTopLevel(w)) {
    if (w->parent == parent) return TRUE;
    w = win::find(w->parent);
  }
  return FALSE;
}

HWND SetParent(HWND window, HWND parent) {
  std::lock_guard l(win::lock());
  Window* w = win::find(window);
  Window* p = win::find(parent);
  if (!w || (parent && !p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HWND old = isTopLevel(w) ? nullptr : w->parent;
  if (Window* o = win::find(old)) std::erase(o->children, window);
  if (p && (w->style & WS_CHILD)) {
    w->parent = parent;
    p->children.insert(p->children.begin(), window);
    win::touch(p);
  }
  return old;
}

HWND GetAncestor(HWND window, UINT flags) {
  return withWindow(window, static_cast<HWND>(nullptr), [&](Window* w) -> HWND {
    if (flags == GA_PARENT) return isTopLevel(w) ? nullptr : w->parent;
    Window* top = win::topOf(w);
    if (flags == GA_ROOTOWNER)
      while (top && top->owner && win::find(top->owner)) top = win::find(top->owner);
    return top ? top->handle : nullptr;
  });
}

namespace {

std::vector<HWND> descendants(HWND parent) {
  std::vector<HWND> out;
  std::lock_guard l(win::lock());
  std::vector<HWND> stack{parent};
  while (!stack.empty()) {
    Window* w = win::find(stack.back());
    stack.pop_back();
    if (!w) continue;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    if (w->handle != parent) out.push_back(w->handle);
  }
  return out;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC procedure, LPARAM param) {
  if (!procedure) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard l(win::lock());
    all = win::topLevelWindows();
  }
  std::reverse(all.begin(), all.end());
  for (HWND h : all)
    if (IsWindow(h) && !procedure(h, param)) break;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM param) {
  if (!procedure) return FALSE;
  for (HWND h : descendants(parent))
    if (IsWindow(h) && !procedure(h, param)) break;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC procedure, LPARAM param) {
  if (!procedure) return FALSE;
  auto q = win::queueOf(threadId);
  if (!q) return FALSE;
  std::vector<HWND> mine;
  {
    std::lock_guard l(win::lock());
    for (HWND h : win::topLevelWindows())
      if (Window* w = win::find(h); w && w->queue == q) mine.push_back(h);
  }
  std::reverse(mine.begin(), mine.end());
  for (HWND h : mine)
    if (IsWindow(h) && !procedure(h, param)) break;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  if (win::isForeign(window)) {
    std::lock_guard l(win::lock());
    if (processId) *processId = 0;
    return 0;
  }
  return withWindow(window, DWORD{0}, [&](Window* w) {
    if (processId) *processId = GetCurrentProcessId();
    return w->queue ? w->queue->threadId : DWORD{0};
  });
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  return withWindow(parent, static_cast<HWND>(nullptr), [&](Window* w) -> HWND {
    for (HWND c : w->children) {
      Window* k = win::find(c);
      if (!k) continue;
      if (point.x >= k->rect.left && point.x < k->rect.right && point.y >= k->rect.top && point.y < k->rect.bottom)
        return c;
    }
    const RECT c = win::clientInWindow(*w);
    if (point.x < 0 || point.y < 0 || point.x >= c.right - c.left || point.y >= c.bottom - c.top) return nullptr;
    return parent;
  });
}

HWND WindowFromPoint(POINT point) {
  std::lock_guard l(win::lock());
  return win::windowAtPoint(point, false);
}
