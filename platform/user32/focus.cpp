// Activation, focus and capture of the desktop's windows, and its foreground.
#include <algorithm>

#include "platform/lasterror.h"
#include "platform/window.h"
#include "user32/desktop.h"
#include "user32/dialog_info.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

bool within(HWND window, HWND root) {
  for (Window* w = find(window); w; w = (w->style & WS_CHILD) ? find(w->parent) : nullptr)
    if (w->handle == root) return true;
  return false;
}

}  // namespace

void activate(HWND window, WORD how) {
  HWND top = nullptr, old = nullptr;
  {
    std::lock_guard l(lock());
    Window* w = topOf(find(window));
    if (!w) return;
    top = w->handle;
    raise(top);
    touch(w);
    old = threadInput().active;
    desktop().foreground = top;
    if (old == top) return;
    threadInput().active = top;
    if (Window* o = find(old)) touch(o);
  }
  if (old) SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
  SendMessageW(top, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
}

void forgetWindow(HWND window) {
  HWND owner = nullptr, lostFocus = nullptr;
  {
    std::lock_guard l(lock());
    InputState& s = threadInput();
    if (desktop().foreground == window) desktop().foreground = nullptr;
    if (within(s.focus, window)) {
      lostFocus = s.focus;
      s.focus = nullptr;
    }
    if (within(s.capture, window)) s.capture = nullptr;
    if (s.active == window) {
      s.active = nullptr;
      Window* w = find(window);
      if (w && find(w->owner) && find(w->owner)->visible) owner = w->owner;
    }
  }
  if (lostFocus && IsWindow(lostFocus)) SendMessageW(lostFocus, WM_KILLFOCUS, 0, 0);
  if (owner) activate(owner, WA_ACTIVE);
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;

HWND GetActiveWindow() {
  std::lock_guard l(win::lock());
  return win::find(win::threadInput().active) ? win::threadInput().active : nullptr;
}
HWND GetForegroundWindow() {
  std::lock_guard l(win::lock());
  const HWND foreground = win::desktop().foreground;
  return win::find(foreground) ? foreground : nullptr;
}

HWND SetActiveWindow(HWND window) {
  const HWND old = GetActiveWindow();
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  win::activate(window, WA_ACTIVE);
  return old;
}

BOOL SetForegroundWindow(HWND window) {
  if (win::isForeign(window)) return win::sendForeign(window, WM_NULL, 0, 0, true) ? TRUE : FALSE;
  if (!IsWindow(window)) return FALSE;
  win::activate(window, WA_ACTIVE);
  return TRUE;
}

HWND GetFocus() {
  std::lock_guard l(win::lock());
  return win::find(win::threadInput().focus) ? win::threadInput().focus : nullptr;
}

HWND SetFocus(HWND window) {
  HWND old = nullptr;
  if (window) {
    HWND top = nullptr;
    {
      std::lock_guard l(win::lock());
      win::Window* w = win::find(window);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      win::Window* t = win::topOf(w);
      if (t && t->handle != win::threadInput().active) top = t->handle;
    }
    if (top) win::activate(top, WA_ACTIVE);
  }
  {
    std::lock_guard l(win::lock());
    old = win::find(win::threadInput().focus) ? win::threadInput().focus : nullptr;
    if (old == window) return old;
    if (window && !win::find(window)) return nullptr;
    win::threadInput().focus = window;
    if (win::Window* w = win::find(window)) {
      win::touch(w);
      if (win::DialogInfo* d = win::dialogInfo(win::dialogOf(win::find(w->parent)))) d->lastFocus = window;
    }
    if (win::Window* o = win::find(old)) win::touch(o);
  }
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window && IsWindow(window)) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetCapture() {
  std::lock_guard l(win::lock());
  return win::find(win::threadInput().capture) ? win::threadInput().capture : nullptr;
}

HWND SetCapture(HWND window) {
  HWND old;
  {
    std::lock_guard l(win::lock());
    old = win::find(win::threadInput().capture) ? win::threadInput().capture : nullptr;
    if (!win::find(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return old;
    }
    win::threadInput().capture = window;
  }
  if (old && old != window) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard l(win::lock());
    old = win::find(win::threadInput().capture) ? win::threadInput().capture : nullptr;
    win::threadInput().capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
