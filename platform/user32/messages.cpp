// Sending and posting: across threads through the thread queues, and
// across the A/W line by converting the texts a message carries.
#include <algorithm>
#include <string>
#include <vector>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/system_info.h"
#include "platform/window.h"
#include "user32/dialog_info.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr size_t kMaxMessageText = rc::kMaxTextUnits * 64;

std::u16string widened(LPARAM text) {
  if (!text) return {};
  const char* s = reinterpret_cast<const char*>(text);
  size_t n = 0;
  while (n < kMaxMessageText && s[n]) ++n;
  return ansi::widen(std::string_view(s, n));
}

std::string narrowed(LPARAM text) {
  if (!text) return {};
  const auto* s = reinterpret_cast<LPCWSTR>(text);
  return ansi::narrow(std::u16string_view(s, wide::boundedLength(s, kMaxMessageText)));
}

// Messages whose lParam is a text the control keeps or looks up.
bool carriesText(UINT message) {
  return message == WM_SETTEXT || message == CB_ADDSTRING || message == CB_INSERTSTRING ||
         message == CB_FINDSTRINGEXACT || message == LB_ADDSTRING || message == LB_INSERTSTRING ||
         message == LB_FINDSTRINGEXACT;
}

// A text buffer of `units` characters (terminator included) filled by the
// other side; returns the characters copied.
template <class Call>
LRESULT bufferForAnsiCaller(WPARAM units, LPARAM buffer, Call call) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || units == 0) return 0;
  std::vector<char16_t> wide(units + 1, u'\0');
  const LRESULT got = call(reinterpret_cast<LPARAM>(wide.data()));
  const size_t n = got > 0 ? std::min<size_t>(static_cast<size_t>(got), units - 1) : 0;
  const std::string narrow = ansi::narrow(std::u16string_view(wide.data(), n));
  narrow.copy(out, narrow.size());
  out[narrow.size()] = '\0';
  return static_cast<LRESULT>(narrow.size());
}

template <class Call>
LRESULT bufferForWideCaller(WPARAM units, LPARAM buffer, Call call) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  if (!out || units == 0) return 0;
  std::vector<char> narrow(units + 1, '\0');
  const LRESULT got = call(reinterpret_cast<LPARAM>(narrow.data()));
  const size_t n = got > 0 ? std::min<size_t>(static_cast<size_t>(got), units - 1) : 0;
  const std::u16string wide = ansi::widen(std::string_view(narrow.data(), n));
  std::copy(wide.begin(), wide.end(), out);
  out[wide.size()] = 0;
  return static_cast<LRESULT>(wide.size());
}

}  // namespace

LRESULT callProcedure(WNDPROC procedure, bool procedureAnsi, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      bool callerAnsi) {
  if (!procedure) return 0;
  if (procedureAnsi == callerAnsi) return procedure(window, message, wParam, lParam);
  auto call = [&](LPARAM l) { return procedure(window, message, wParam, l); };
  if (carriesText(message) && lParam) {
    if (callerAnsi) {
      const std::u16string t = widened(lParam);
      return call(reinterpret_cast<LPARAM>(t.c_str()));
    }
    const std::string t = narrowed(lParam);
    return call(reinterpret_cast<LPARAM>(t.c_str()));
  }
  if (message == WM_GETTEXT) {
    return callerAnsi ? bufferForAnsiCaller(wParam, lParam, call) : bufferForWideCaller(wParam, lParam, call);
  }
  if (message == CB_GETLBTEXT || message == LB_GETTEXT) {
    const LRESULT length = procedure(window, message == CB_GETLBTEXT ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, wParam, 0);
    if (length < 0) return length;
    const WPARAM units = static_cast<WPARAM>(length) + 1;
    return callerAnsi ? bufferForAnsiCaller(units, lParam, call) : bufferForWideCaller(units, lParam, call);
  }
  if ((message == WM_NCCREATE || message == WM_CREATE) && lParam) {
    if (callerAnsi) {
      const auto* a = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      const std::u16string name = widened(reinterpret_cast<LPARAM>(a->lpszName));
      const std::u16string cls = (reinterpret_cast<uintptr_t>(a->lpszClass) >> 16) ? widened(reinterpret_cast<LPARAM>(a->lpszClass)) : u"";
      CREATESTRUCTW w{a->lpCreateParams, a->hInstance, a->hMenu, a->hwndParent, a->cy, a->cx, a->y, a->x, a->style,
                      a->lpszName ? name.c_str() : nullptr, cls.c_str(), a->dwExStyle};
      return call(reinterpret_cast<LPARAM>(&w));
    }
    const auto* w = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const std::string name = narrowed(reinterpret_cast<LPARAM>(w->lpszName));
    const std::string cls = (reinterpret_cast<uintptr_t>(w->lpszClass) >> 16) ? narrowed(reinterpret_cast<LPARAM>(w->lpszClass)) : "";
    CREATESTRUCTA a{w->lpCreateParams, w->hInstance, w->hMenu, w->hwndParent, w->cy, w->cx, w->y, w->x, w->style,
                    w->lpszName ? name.c_str() : nullptr, cls.c_str(), w->dwExStyle};
    return call(reinterpret_cast<LPARAM>(&a));
  }
  return procedure(window, message, wParam, lParam);
}

namespace {

// Calls the window's procedure on this thread.
LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool callerAnsi) {
  WNDPROC procedure;
  bool procedureAnsi;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    procedure = w->procedure;
    procedureAnsi = !w->unicode;
  }
  return callProcedure(procedure, procedureAnsi, window, message, wParam, lParam, callerAnsi);
}

void complete(const std::shared_ptr<Sent>& s, LRESULT result) {
  if (s->posted || !s->replyTo) return;
  std::lock_guard l(s->replyTo->m);
  s->done = true;
  s->result = result;
  s->replyTo->wake.notify_all();
}

LRESULT awaitReply(const std::shared_ptr<Sent>& sent) {
  auto mine = currentQueue();
  std::unique_lock l(mine->m);
  while (!sent->done) {
    l.unlock();
    const bool handled = handleSent(*mine);
    l.lock();
    if (handled) continue;
    if (!sent->done) mine->wake.wait(l);
  }
  return sent->result;
}

}  // namespace

void dispatch(const std::shared_ptr<Sent>& s) {
  auto mine = currentQueue();
  if (!s->posted) ++mine->sendDepth;
  const LRESULT r = deliver(s->window, s->message, s->wParam, s->lParam, s->ansi);
  if (!s->posted) --mine->sendDepth;
  complete(s, r);
}

bool handleSent(ThreadQueue& q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<Sent> next;
    {
      std::lock_guard l(q.m);
      auto it = std::find_if(q.incoming.begin(), q.incoming.end(), [](const auto& s) { return !s->posted; });
      if (it == q.incoming.end()) return any;
      next = *it;
      q.incoming.erase(it);
    }
    any = true;
    dispatch(next);
  }
}

void dropPending(ThreadQueue& q, HWND window) {
  std::vector<std::shared_ptr<Sent>> dropped;
  {
    std::lock_guard l(q.m);
    for (auto it = q.incoming.begin(); it != q.incoming.end();) {
      if ((*it)->window == window) {
        dropped.push_back(*it);
        it = q.incoming.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : dropped) complete(s, 0);
}


LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool ansi) {
  if (isForeign(window)) return sendForeign(window, message, wParam, lParam, false);
  std::unique_lock l(lock());
  Window* w = find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Controls of the system class answer on the caller's thread.
  const bool direct = w->thread == std::this_thread::get_id() ||
                      (!w->isDialog && w->windowClass && w->windowClass->builtIn &&
                       w->procedure == w->windowClass->procedure);
  if (direct) {
    l.unlock();
    return deliver(window, message, wParam, lParam, ansi);
  }
  if (dialogEnded(w) || !w->queue) return 0;
  auto s = std::make_shared<Sent>();
  s->window = window;
  s->message = message;
  s->wParam = wParam;
  s->lParam = lParam;
  s->ansi = ansi;
  s->replyTo = currentQueue();
  // Queued under the window lock: the loop ending removes the window under
  // it and then drops what is queued for it, so no sender is left waiting.
  {
    std::lock_guard q(w->queue->m);
    w->queue->incoming.push_back(s);
    w->queue->wake.notify_all();
  }
  l.unlock();
  return awaitReply(s);
}

BOOL post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isForeign(window)) return sendForeign(window, message, wParam, lParam, true) ? TRUE : FALSE;
  std::lock_guard l(lock());
  Window* w = find(window);
  if (!w || !w->queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (dialogEnded(w)) return TRUE;
  auto s = std::make_shared<Sent>();
  s->window = window;
  s->message = message;
  s->wParam = wParam;
  s->lParam = lParam;
  s->posted = true;
  s->time = GetTickCount();
  std::lock_guard q(w->queue->m);
  w->queue->incoming.push_back(s);
  w->queue->wake.notify_all();
  return TRUE;
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::send(window, message, wParam, lParam, false);
}
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::send(window, message, wParam, lParam, true);
}
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::post(window, message, wParam, lParam);
}
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return win::post(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}
LRESULT SendDlgItemMessageA(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = win::queueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto s = std::make_shared<win::Sent>();
  s->message = message;
  s->wParam = wParam;
  s->lParam = lParam;
  s->posted = true;
  s->time = GetTickCount();
  std::lock_guard l(q->m);
  q->incoming.push_back(s);
  q->wake.notify_all();
  return TRUE;
}

BOOL InSendMessage() { return win::currentQueue()->sendDepth > 0 ? TRUE : FALSE; }
