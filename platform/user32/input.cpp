// The mouse and the keyboard: where input goes, hover and leave reports on
// the platform's clock, and synthesized input.
#include <algorithm>
#include <cstdio>

#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/window.h"
#include "user32/desktop.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr DWORD kDefaultHoverTime = 400;

// Lock held.
Mouse& mouse() { return desktop().mouse; }

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

HWND deepest(Window* w, POINT screen, bool enabledOnly) {
  const POINT origin = clientOrigin(*w);
  const POINT local{screen.x - origin.x, screen.y - origin.y};
  for (HWND c : w->children) {
    Window* k = find(c);
    if (!k || !k->visible || !contains(k->rect, local) || transparentToMouse(*k)) continue;
    if (enabledOnly && !k->enabled) continue;
    return deepest(k, screen, enabledOnly);
  }
  return w->handle;
}

LPARAM clientPoint(HWND window, POINT screen) {
  std::lock_guard l(lock());
  Window* w = find(window);
  if (!w) return 0;
  const POINT o = clientOrigin(*w);
  return MAKELPARAM(static_cast<WORD>(screen.x - o.x), static_cast<WORD>(screen.y - o.y));
}

// The window mouse messages at a point go to: the capture, else what is under it.
HWND mouseTarget(POINT screen) {
  const HWND capture = GetCapture();
  if (capture) return capture;
  std::lock_guard l(lock());
  return windowAtPoint(screen, false);
}

void reportLeave(HWND from, HWND to) {
  std::vector<std::pair<std::shared_ptr<ThreadQueue>, HWND>> leaves;
  {
    std::lock_guard l(lock());
    Window* w = find(from);
    if (!w || !w->queue || from == to) return;
    std::lock_guard q(w->queue->m);
    for (auto it = w->queue->tracking.begin(); it != w->queue->tracking.end();) {
      if (it->window == from && (it->flags & TME_LEAVE)) {
        leaves.emplace_back(w->queue, from);
        it = w->queue->tracking.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [q, h] : leaves) PostMessageW(h, WM_MOUSELEAVE, 0, 0);
}

WPARAM buttons() {
  std::lock_guard l(lock());
  return mouse().keysDown.count(VK_LBUTTON) ? MK_LBUTTON : 0;
}

}  // namespace

bool transparentToMouse(const Window& w) {
  if (w.className == u"Static") return !(w.style & SS_NOTIFY);
  if (w.className == u"Button") return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
  return false;
}

HWND windowAtPoint(POINT p, bool enabledOnly) {
  const auto order = topLevelWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = find(*it);
    if (!w || !w->visible || !contains(w->rect, p)) continue;
    if (enabledOnly && !w->enabled) continue;
    return deepest(w, p, enabledOnly);
  }
  return nullptr;
}

POINT cursorPosition() {
  std::lock_guard l(lock());
  return mouse().at;
}

void checkTracking(ThreadQueue& q) {
  const int64_t now = clock::ticks();
  std::vector<std::pair<HWND, LPARAM>> hovers;
  {
    std::lock_guard l(lock());
    const POINT at = mouse().at;
    const HWND under = windowAtPoint(at, false);
    std::lock_guard ql(q.m);
    for (Tracking& t : q.tracking) {
      if (!(t.flags & TME_HOVER) || t.hoverDue > now) continue;
      if (under != t.window) continue;
      Window* w = find(t.window);
      if (!w) continue;
      const POINT o = clientOrigin(*w);
      hovers.emplace_back(t.window, MAKELPARAM(static_cast<WORD>(at.x - o.x), static_cast<WORD>(at.y - o.y)));
      t.flags &= ~TME_HOVER;
    }
    std::erase_if(q.tracking, [](const Tracking& t) { return !(t.flags & (TME_HOVER | TME_LEAVE)); });
  }
  for (auto& [h, at] : hovers) PostMessageW(h, WM_MOUSEHOVER, 0, at);
}

void moveMouse(POINT screen) {
  HWND previous;
  {
    std::lock_guard l(lock());
    previous = mouse().under;
    mouse().at = screen;
  }
  const HWND target = mouseTarget(screen);
  {
    std::lock_guard l(lock());
    mouse().under = target;
    // Moving starts the hover time again.
    if (Window* w = find(target); w && w->queue) {
      std::lock_guard q(w->queue->m);
      for (Tracking& t : w->queue->tracking)
        if (t.window == target && (t.flags & TME_HOVER)) t.hoverDue = clock::ticks() + t.hoverTime;
    }
  }
  if (previous && previous != target) reportLeave(previous, target);
  if (!target) return;
  SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  PostMessageW(target, WM_MOUSEMOVE, buttons(), clientPoint(target, screen));
}

namespace {

void mouseButton(POINT screen, bool down) {
  moveMouse(screen);
  const HWND target = mouseTarget(screen);
  if (!target) return;
  {
    std::lock_guard l(lock());
    if (down) mouse().keysDown.insert(VK_LBUTTON);
    else mouse().keysDown.erase(VK_LBUTTON);
  }
  if (down) {
    const HWND top = GetAncestor(target, GA_ROOT);
    const LRESULT how = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    if (how != MA_NOACTIVATE && top && GetActiveWindow() != top) activate(top, WA_CLICKACTIVE);
  }
  PostMessageW(target, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, buttons(), clientPoint(target, screen));
}

// A key pressed or released, for the focus (else the active window). Alt
// is the key state's: what is pressed while it is down is a system key.
void keyEvent(INT key, bool up) {
  if (key == VK_MENU) {
    std::lock_guard l(lock());
    if (up) mouse().keysDown.erase(VK_MENU);
    else mouse().keysDown.insert(VK_MENU);
    return;
  }
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  bool alt = false;
  {
    std::lock_guard l(lock());
    alt = mouse().keysDown.count(VK_MENU) != 0;
    if (!up) mouse().keysDown.insert(key);
  }
  if (target) {
    const LPARAM context = alt ? (LPARAM{1} << 29) : 0;
    const LPARAM transition = up ? (LPARAM{3} << 30) : 0;
    const UINT message = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostMessageW(target, message, static_cast<WPARAM>(key), 1 | context | transition);
  }
  if (up) {
    std::lock_guard l(lock());
    mouse().keysDown.erase(key);
  }
}

bool mouseEvent(const MOUSEINPUT& m) {
  constexpr DWORD kKnown = MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  // Normalised coordinates: 65536 units across the screen.
  constexpr int64_t kNormalSpan = 65536;
  if (m.dwFlags & ~kKnown) return false;
  POINT to = cursorPosition();
  if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
    to = {static_cast<LONG>(m.dx * int64_t{GetSystemMetrics(SM_CXSCREEN)} / kNormalSpan),
          static_cast<LONG>(m.dy * int64_t{GetSystemMetrics(SM_CYSCREEN)} / kNormalSpan)};
  } else {
    to = {to.x + m.dx, to.y + m.dy};
  }
  if (!(m.dwFlags & MOUSEEVENTF_MOVE)) to = cursorPosition();
  // A button moves the mouse to where it acts itself.
  const bool button = (m.dwFlags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP)) != 0;
  if ((m.dwFlags & MOUSEEVENTF_MOVE) && !button) moveMouse(to);
  if (m.dwFlags & MOUSEEVENTF_LEFTDOWN) mouseButton(to, true);
  if (m.dwFlags & MOUSEEVENTF_LEFTUP) mouseButton(to, false);
  return true;
}

bool deliver(const INPUT& in) {
  if (in.type == INPUT_MOUSE) return mouseEvent(in.mi);
  if (in.type != INPUT_KEYBOARD || (in.ki.dwFlags & ~KEYEVENTF_KEYUP)) return false;
  keyEvent(in.ki.wVk, (in.ki.dwFlags & KEYEVENTF_KEYUP) != 0);
  return true;
}

}  // namespace

void typeCharacters(std::u16string_view text) {
  const HWND target = GetFocus();
  if (!target) return;
  for (char16_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;

BOOL GetCursorPos(POINT* point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = win::cursorPosition();
  return TRUE;
}

BOOL SetCursorPos(INT x, INT y) {
  win::moveMouse({x, y});
  return TRUE;
}

SHORT GetKeyState(INT key) {
  std::lock_guard l(win::lock());
  const bool down = win::mouse().keysDown.count(key) != 0;
  return down ? static_cast<SHORT>(0x8000) : 0;
}
SHORT GetAsyncKeyState(INT key) { return GetKeyState(key); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<win::ThreadQueue> q;
  bool outside = false;
  {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(track->hwndTrack);
    if (track->dwFlags & TME_QUERY) {
      *track = {sizeof(TRACKMOUSEEVENT), 0, nullptr, 0};
      // The thread's tracking of the window the mouse is in, as the one
      // window the system tracks; else the last asked.
      const HWND under = win::windowAtPoint(win::mouse().at, false);
      auto mine = win::currentQueue();
      std::lock_guard ql(mine->m);
      for (const win::Tracking& t : mine->tracking) {
        if (track->hwndTrack == under && under) break;
        track->hwndTrack = t.window;
        track->dwFlags = t.flags;
        track->dwHoverTime = t.hoverTime;
      }
      return TRUE;
    }
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
    outside = win::windowAtPoint(win::mouse().at, false) != track->hwndTrack;
  }
  const DWORD flags = track->dwFlags & (TME_HOVER | TME_LEAVE);
  const DWORD hoverTime = track->dwHoverTime == HOVER_DEFAULT ? win::kDefaultHoverTime : track->dwHoverTime;
  {
    std::lock_guard l(q->m);
    auto it = std::find_if(q->tracking.begin(), q->tracking.end(),
                           [&](const win::Tracking& t) { return t.window == track->hwndTrack; });
    if (track->dwFlags & TME_CANCEL) {
      if (it != q->tracking.end()) {
        it->flags &= ~flags;
        if (!it->flags) q->tracking.erase(it);
      }
      return TRUE;
    }
    if (it == q->tracking.end()) it = q->tracking.insert(q->tracking.end(), win::Tracking{track->hwndTrack, 0, 0, 0});
    it->flags |= flags;
    if (flags & TME_HOVER) {
      it->hoverTime = hoverTime;
      it->hoverDue = qv::platform::clock::ticks() + hoverTime;
    }
    q->wake.notify_all();
  }
  if ((flags & TME_LEAVE) && outside) {
    {
      std::lock_guard l(q->m);
      std::erase_if(q->tracking, [&](const win::Tracking& t) { return t.window == track->hwndTrack && !(t.flags & TME_HOVER); });
    }
    PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
  }
  return TRUE;
}

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track) { return TrackMouseEvent(track); }

UINT SendInput(UINT count, LPINPUT inputs, INT size) {
  if (!inputs || size != static_cast<INT>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT k = 0; k < count; ++k)
    if (!win::deliver(inputs[k])) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return k;
    }
  return count;
}
