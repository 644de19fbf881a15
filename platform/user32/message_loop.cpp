// The thread's message loop: posted messages in order, then WM_QUIT, timers,
// hover reports and WM_PAINT; sent messages are handled while it looks or waits.
#include <algorithm>

#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/system_info.h"
#include "platform/window.h"
#include "platform/user_driver.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr auto kLongestSleep = std::chrono::milliseconds(50);

bool isUnder(HWND window, HWND filter) {
  if (!filter) return true;
  for (Window* w = find(window); w; w = (w->style & WS_CHILD) ? find(w->parent) : nullptr)
    if (w->handle == filter) return true;
  return false;
}

bool inRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

// The first window of this thread needing paint, parents before children; lock held.
HWND invalidWindow(HWND under, std::thread::id thread) {
  std::vector<HWND> stack;
  for (HWND t : topLevelWindows()) stack.push_back(t);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find(h);
    if (!w || !w->visible) continue;
    if (w->invalid && w->thread == thread && isUnder(h, under)) return h;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

void fill(MSG* out, HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time, POINT at) {
  if (!out) return;
  out->hwnd = window;
  out->message = message;
  out->wParam = wParam;
  out->lParam = lParam;
  out->time = time;
  out->pt = at;
}

// One look at the queue; true with *out filled when a message is there.
bool look(ThreadQueue& q, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  handleSent(q);
  const POINT at = cursorPosition();
  {
    std::lock_guard wl(lock());
    std::lock_guard l(q.m);
    for (auto it = q.incoming.begin(); it != q.incoming.end(); ++it) {
      const auto& s = **it;
      if (!s.posted || !inRange(s.message, first, last) || onAnotherDesktop(s.window)) continue;
      if (filter && !isUnder(s.window, filter)) continue;
      fill(out, s.window, s.message, s.wParam, s.lParam, s.time, at);
      if (remove) q.incoming.erase(it);
      return true;
    }
    if (q.quit && !filter) {
      fill(out, nullptr, WM_QUIT, static_cast<WPARAM>(q.exitCode), 0, GetTickCount(), at);
      if (remove) q.quit = false;
      return true;
    }
  }
  const int64_t now = clock::ticks();
  {
    std::lock_guard wl(lock());
    std::lock_guard l(q.m);
    for (Timer& t : q.timers) {
      if (t.due > now || !inRange(WM_TIMER, first, last) || (filter && t.window != filter)) continue;
      if (onAnotherDesktop(t.window)) continue;
      fill(out, t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure), static_cast<DWORD>(now), at);
      if (remove) t.due = now + t.period;
      return true;
    }
  }
  checkTracking(q);
  bool reported = false;
  {
    std::lock_guard wl(lock());
    std::lock_guard l(q.m);
    for (const auto& s : q.incoming)
      reported |= s->posted && inRange(s->message, first, last) && (!filter || s->window == filter) &&
                  !onAnotherDesktop(s->window);
  }
  if (reported) return look(q, out, filter, first, last, remove);
  if (!inRange(WM_PAINT, first, last)) return false;
  std::lock_guard wl(lock());
  if (HWND h = invalidWindow(filter, std::this_thread::get_id())) {
    fill(out, h, WM_PAINT, 0, 0, GetTickCount(), at);
    return true;
  }
  return false;
}

// How long the loop may sleep: up to the next timer, never long (hover
// reports and the host's deadlines are looked at again after it).
void sleep(ThreadQueue& q) {
  std::unique_lock l(q.m);
  auto until = std::chrono::steady_clock::now() + kLongestSleep;
  const int64_t now = clock::ticks();
  for (const Timer& t : q.timers)
    until = std::min(until, clock::Timeout(static_cast<DWORD>(std::max<int64_t>(0, t.due - now))).sliceEnd());
  q.wake.wait_until(l, until, [&] { return !q.incoming.empty() || q.quit; });
}

// The driver's turn while a thread that shows a top-level window has
// nothing to do: true when it acted, so the loop looks at its queue again.
bool idleTurn(ThreadQueue& q) {
  bool owns = false;
  {
    std::lock_guard l(lock());
    for (HWND h : topLevelWindows())
      if (Window* w = find(h); w && w->queue.get() == &q) owns = true;
  }
  return owns && driver().idleTurn();
}

BOOL getMessage(MSG* out, HWND filter, UINT first, UINT last) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (filter) {
    std::lock_guard l(lock());
    if (!find(filter)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
  }
  auto q = currentQueue();
  for (;;) {
    if (look(*q, out, filter, first, last, true)) {
      q->last = *out;
      return out->message == WM_QUIT ? FALSE : TRUE;
    }
    if (idleTurn(*q)) continue;
    sleep(*q);
  }
}

BOOL peekMessage(MSG* out, HWND filter, UINT first, UINT last, UINT remove) {
  auto q = currentQueue();
  MSG m{};
  if (!look(*q, &m, filter, first, last, (remove & PM_REMOVE) != 0)) return FALSE;
  if (out) *out = m;
  if (remove & PM_REMOVE) q->last = m;
  return TRUE;
}

LRESULT dispatchMessage(const MSG* m, bool ansi) {
  if (!m) return 0;
  if (m->message == WM_TIMER && m->lParam) {
    reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
    return 0;
  }
  if (!m->hwnd) return 0;
  const LRESULT r = send(m->hwnd, m->message, m->wParam, m->lParam, ansi);
  if (m->message == WM_PAINT) {
    // A window that did not paint would be asked for ever.
    std::lock_guard l(lock());
    if (Window* w = find(m->hwnd)) w->invalid = false;
  }
  return r;
}

}  // namespace
}  // namespace qv::platform::win

namespace win = qv::platform::win;

BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last) { return win::getMessage(message, window, first, last); }
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) { return win::getMessage(message, window, first, last); }
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  return win::peekMessage(message, window, first, last, remove);
}
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  return win::peekMessage(message, window, first, last, remove);
}

BOOL WaitMessage() {
  auto q = win::currentQueue();
  for (;;) {
    MSG m;
    if (win::look(*q, &m, nullptr, 0, 0, false)) return TRUE;
    if (win::idleTurn(*q)) return TRUE;
    win::sleep(*q);
  }
}

LRESULT DispatchMessageA(const MSG* message) { return win::dispatchMessage(message, true); }
LRESULT DispatchMessageW(const MSG* message) { return win::dispatchMessage(message, false); }

BOOL TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  const WPARAM key = message->wParam;
  WPARAM character = 0;
  if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB || key == VK_BACK || key == VK_SPACE) character = key;
  else if (key >= '0' && key <= '9') character = key;
  else if (key >= 'A' && key <= 'Z') character = key + ('a' - 'A');
  if (!character) return FALSE;
  return win::post(message->hwnd, message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, character, message->lParam);
}

void PostQuitMessage(INT exitCode) {
  auto q = win::currentQueue();
  std::lock_guard l(q->m);
  q->quit = true;
  q->exitCode = exitCode;
  q->wake.notify_all();
}

DWORD GetMessageTime() { return win::currentQueue()->last.time; }
DWORD GetMessagePos() {
  const POINT p = win::currentQueue()->last.pt;
  return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  std::shared_ptr<win::ThreadQueue> q = win::currentQueue();
  if (window) {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->queue;
  }
  if (!q) return 0;
  std::lock_guard l(q->m);
  static std::atomic<UINT_PTR> nextId{1};
  if (!window) id = nextId++;
  const int64_t due = qv::platform::clock::ticks() + std::max<UINT>(milliseconds, 10);
  for (win::Timer& t : q->timers)
    if (t.window == window && t.id == id) {
      t = {window, id, std::max<UINT>(milliseconds, 10), due, procedure};
      return window ? id : id;
    }
  q->timers.push_back({window, id, std::max<UINT>(milliseconds, 10), due, procedure});
  q->wake.notify_all();
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<win::ThreadQueue> q = win::currentQueue();
  if (window) {
    std::lock_guard l(win::lock());
    if (win::Window* w = win::find(window)) q = w->queue;
  }
  if (!q) return FALSE;
  std::lock_guard l(q->m);
  const size_t before = q->timers.size();
  std::erase_if(q->timers, [&](const win::Timer& t) { return t.window == window && t.id == id; });
  return q->timers.size() != before ? TRUE : FALSE;
}
