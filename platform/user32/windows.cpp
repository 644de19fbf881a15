// The window table, messages and the window calls.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/machine/dialog_host.h"
#include "platform/lasterror.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

// A handle is (generation << kSlotBits) | (slot + 1): never null, and never
// the same for two windows of one slot.
constexpr unsigned kSlotBits = 20;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;

struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<Window> window;
};

struct Table {
  std::mutex m;
  std::vector<Slot> slots;
  std::vector<size_t> free;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

std::mutex& lock() { return table().m; }

std::shared_ptr<ThreadQueue> currentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

Window* find(HWND handle) {
  const auto v = reinterpret_cast<uintptr_t>(handle);
  const uintptr_t slot = v & kSlotMask;
  if (slot == 0) return nullptr;
  Table& t = table();
  if (slot - 1 >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot - 1];
  if (!s.window || (v >> kSlotBits) != s.generation) return nullptr;
  return s.window.get();
}

HWND add(std::unique_ptr<Window> window) {
  Table& t = table();
  size_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kSlotMask) return nullptr;
    t.slots.emplace_back();
    index = t.slots.size() - 1;
  }
  Slot& s = t.slots[index];
  ++s.generation;
  const auto handle = reinterpret_cast<HWND>((static_cast<uintptr_t>(s.generation) << kSlotBits) | (index + 1));
  window->handle = handle;
  s.window = std::move(window);
  return handle;
}

void remove(HWND handle) {
  Window* w = find(handle);
  if (!w) return;
  const std::vector<HWND> children = w->children;
  for (HWND c : children) remove(c);
  if (Window* p = find(w->parent)) std::erase(p->children, handle);
  const size_t index = (reinterpret_cast<uintptr_t>(handle) & kSlotMask) - 1;
  table().slots[index].window.reset();
  table().free.push_back(index);
}

Window* dialogOf(Window* w) {
  if (!w || w->isDialog) return w;
  return find(w->parent);
}

void touch(Window* w) {
  if (Window* d = dialogOf(w)) d->dirty = true;
}

}  // namespace qv::platform::win

namespace {

namespace win = qv::platform::win;
using win::Window;

LRESULT copyText(const std::u16string& text, WPARAM maxChars, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || maxChars == 0) return 0;
  const size_t n = std::min<size_t>(text.size(), maxChars - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

std::u16string boundedText(LPCWSTR text) {
  if (!text) return {};
  size_t n = 0;
  while (n < qv::platform::rc::kMaxTextUnits * 64 && text[n]) ++n;
  return std::u16string(text, n);
}

bool isButtonKind(Window* w) { return w->className == u"Button"; }

bool autoChecks(Window* w) {
  const DWORD t = w->style & BS_TYPEMASK;
  return t == BS_AUTOCHECKBOX || t == BS_AUTORADIOBUTTON;
}

// A radio button's group: the buttons of the same dialog from the last
// WS_GROUP at or before it up to the next WS_GROUP. Lock held.
void clearRadioGroup(Window* button) {
  Window* d = win::find(button->parent);
  if (!d) return;
  const auto& kids = d->children;
  auto at = std::find(kids.begin(), kids.end(), button->handle);
  if (at == kids.end()) return;
  auto first = at;
  while (first != kids.begin()) {
    Window* k = win::find(*first);
    if (k && (k->style & WS_GROUP)) break;
    --first;
  }
  for (auto it = first; it != kids.end(); ++it) {
    Window* k = win::find(*it);
    if (!k) continue;
    if (it != first && (k->style & WS_GROUP)) break;
    if (k != button && isButtonKind(k) && (k->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) k->check = BST_UNCHECKED;
  }
}

struct Notification {
  HWND dialog = nullptr;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// A control's own messages, under the lock. Sets *notify when its dialog
// is to hear of it.
LRESULT controlMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam, Notification* notify) {
  win::touch(w);
  switch (message) {
    case WM_SETTEXT: {
      std::u16string t = boundedText(reinterpret_cast<LPCWSTR>(lParam));
      if (w->textLimit && t.size() > w->textLimit) t.resize(w->textLimit);
      w->text = std::move(t);
      if (w->className == u"Edit") *notify = {w->parent, MAKEWPARAM(static_cast<WORD>(w->id), EN_CHANGE), reinterpret_cast<LPARAM>(w->handle)};
      return TRUE;
    }
    case WM_GETTEXT: return copyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case BM_GETCHECK: return w->check;
    case BM_SETCHECK:
      w->check = static_cast<UINT>(wParam);
      if (w->check == BST_CHECKED && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) clearRadioGroup(w);
      return 0;
    case BM_CLICK:
      if (!w->enabled) return 0;
      if (autoChecks(w)) {
        if ((w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
          w->check = BST_CHECKED;
          clearRadioGroup(w);
        } else {
          w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        }
      }
      *notify = {w->parent, MAKEWPARAM(static_cast<WORD>(w->id), BN_CLICKED), reinterpret_cast<LPARAM>(w->handle)};
      return 0;
    case EM_LIMITTEXT: w->textLimit = wParam; return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::u16string t = boundedText(reinterpret_cast<LPCWSTR>(lParam));
      size_t at = w->items.size();
      if (message == CB_INSERTSTRING && static_cast<intptr_t>(wParam) >= 0) {
        if (wParam > w->items.size()) return CB_ERR;
        at = wParam;
      }
      w->items.insert(w->items.begin() + static_cast<ptrdiff_t>(at), std::move(t));
      w->itemData.insert(w->itemData.begin() + static_cast<ptrdiff_t>(at), 0);
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING:
      if (wParam >= w->items.size()) return CB_ERR;
      w->items.erase(w->items.begin() + static_cast<ptrdiff_t>(wParam));
      w->itemData.erase(w->itemData.begin() + static_cast<ptrdiff_t>(wParam));
      if (w->selection >= static_cast<INT>(w->items.size())) w->selection = -1;
      return static_cast<LRESULT>(w->items.size());
    case CB_RESETCONTENT:
      w->items.clear();
      w->itemData.clear();
      w->selection = -1;
      return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(w->items.size());
    case CB_GETCURSEL: return w->selection;
    case CB_SETCURSEL:
      if (static_cast<intptr_t>(wParam) < 0 || wParam >= w->items.size()) {
        w->selection = -1;
        return CB_ERR;
      }
      w->selection = static_cast<INT>(wParam);
      return w->selection;
    case CB_GETLBTEXT:
      if (wParam >= w->items.size()) return CB_ERR;
      return copyText(w->items[wParam], w->items[wParam].size() + 1, lParam);
    case CB_GETLBTEXTLEN:
      if (wParam >= w->items.size()) return CB_ERR;
      return static_cast<LRESULT>(w->items[wParam].size());
    case CB_FINDSTRINGEXACT: {
      const std::u16string t = boundedText(reinterpret_cast<LPCWSTR>(lParam));
      for (size_t k = 0; k < w->items.size(); ++k)
        if (w->items[k] == t) return static_cast<LRESULT>(k);
      return CB_ERR;
    }
    case CB_GETITEMDATA: return wParam < w->itemData.size() ? w->itemData[wParam] : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= w->itemData.size()) return CB_ERR;
      w->itemData[wParam] = lParam;
      return TRUE;
    default: return 0;
  }
}

// A dialog's message on its own thread: its procedure, then what the
// system does for what the procedure leaves.
LRESULT dialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC procedure;
  {
    std::lock_guard l(win::lock());
    Window* w = win::find(dialog);
    if (!w) return 0;
    procedure = w->procedure;
  }
  const INT_PTR handled = procedure ? procedure(dialog, message, wParam, lParam) : FALSE;
  std::unique_lock l(win::lock());
  Window* w = win::find(dialog);
  if (!w) return 0;
  if (handled) {
    if (message == WM_INITDIALOG || message == WM_COMMAND) return handled;
    return w->messageResult ? w->messageResult : handled;
  }
  switch (message) {
    case WM_SETTEXT:
      w->text = boundedText(reinterpret_cast<LPCWSTR>(lParam));
      win::touch(w);
      return TRUE;
    case WM_GETTEXT: return copyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: {
      HWND cancel = nullptr;
      for (HWND c : w->children)
        if (Window* k = win::find(c); k && k->id == IDCANCEL) cancel = c;
      l.unlock();
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    default: return 0;
  }
}

void complete(const std::shared_ptr<win::Sent>& s, LRESULT result) {
  if (s->posted || !s->replyTo) return;
  std::lock_guard l(s->replyTo->m);
  s->done = true;
  s->result = result;
  s->replyTo->wake.notify_all();
}

// Waits for the reply to `sent` while handling what is sent to this thread.
LRESULT awaitReply(const std::shared_ptr<win::Sent>& sent);

}  // namespace

namespace qv::platform::win {

// Handles one message taken from this thread's queue.
void dispatch(const std::shared_ptr<Sent>& s) {
  const LRESULT r = ::SendMessageW(s->window, s->message, s->wParam, s->lParam);
  complete(s, r);
}

// Ends pending messages of a window whose loop is over: their senders get 0.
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

}  // namespace qv::platform::win

namespace {

LRESULT awaitReply(const std::shared_ptr<win::Sent>& sent) {
  auto mine = win::currentQueue();
  std::unique_lock l(mine->m);
  while (!sent->done) {
    if (!mine->incoming.empty()) {
      auto next = mine->incoming.front();
      mine->incoming.pop_front();
      l.unlock();
      win::dispatch(next);
      l.lock();
      continue;
    }
    mine->wake.wait(l);
  }
  return sent->result;
}

LRESULT sendOrPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post) {
  std::unique_lock l(win::lock());
  Window* w = win::find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!w->isDialog) {
    Notification n;
    const LRESULT r = controlMessage(w, message, wParam, lParam, &n);
    l.unlock();
    if (n.dialog) SendMessageW(n.dialog, WM_COMMAND, n.wParam, n.lParam);
    return post ? TRUE : r;
  }
  if (w->thread == std::this_thread::get_id() && !post) {
    l.unlock();
    return dialogMessage(window, message, wParam, lParam);
  }
  if (w->ended) return 0;
  auto s = std::make_shared<win::Sent>();
  s->window = window;
  s->message = message;
  s->wParam = wParam;
  s->lParam = lParam;
  s->posted = post;
  if (!post) s->replyTo = win::currentQueue();
  // Queued under the window lock: the loop ending removes the window under
  // it and then drops what is queued for it, so no sender is left waiting.
  {
    std::lock_guard q(w->queue->m);
    w->queue->incoming.push_back(s);
    w->queue->wake.notify_all();
  }
  l.unlock();
  return post ? TRUE : awaitReply(s);
}

}  // namespace

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return sendOrPost(window, message, wParam, lParam, false);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return sendOrPost(window, message, wParam, lParam, true) ? TRUE : FALSE;
}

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

LRESULT SendDlgItemMessageW(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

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

}  // namespace

INT GetDlgCtrlID(HWND control) {
  return withWindow(control, 0, [](Window* w) { return w->isDialog ? 0 : w->id; });
}
BOOL IsWindow(HWND window) {
  std::lock_guard l(win::lock());
  return win::find(window) ? TRUE : FALSE;
}
BOOL IsWindowVisible(HWND window) {
  return withWindow(window, FALSE, [](Window* w) {
    Window* d = win::dialogOf(w);
    return (w->visible && (!d || d->visible)) ? TRUE : FALSE;
  });
}
BOOL IsWindowEnabled(HWND window) {
  return withWindow(window, FALSE, [](Window* w) { return w->enabled ? TRUE : FALSE; });
}
HWND GetParent(HWND window) {
  return withWindow(window, static_cast<HWND>(nullptr), [](Window* w) { return w->isDialog ? w->owner : w->parent; });
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
INT GetWindowTextW(HWND window, LPWSTR buffer, INT maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  return static_cast<INT>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxChars), reinterpret_cast<LPARAM>(buffer)));
}
BOOL SetDlgItemTextW(HWND dialog, INT id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}
UINT GetDlgItemTextW(HWND dialog, INT id, LPWSTR buffer, INT maxChars) {
  if (buffer && maxChars > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextW(c, buffer, maxChars)) : 0;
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

BOOL ShowWindow(HWND window, INT command) {
  return withWindow(window, FALSE, [&](Window* w) {
    const BOOL was = w->visible ? TRUE : FALSE;
    w->visible = command != SW_HIDE;
    win::touch(w);
    return was;
  });
}

BOOL EnableWindow(HWND window, BOOL enable) {
  return withWindow(window, FALSE, [&](Window* w) {
    const BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    win::touch(w);
    return wasDisabled;
  });
}

BOOL SetWindowPos(HWND window, HWND insertAfter, INT x, INT y, INT cx, INT cy, UINT flags) {
  return withWindow(window, FALSE, [&](Window* w) {
    if (!(flags & SWP_NOMOVE)) {
      // Dialogs are placed by their frame; the client area follows it.
      const LONG dx = w->isDialog ? win::kFrame : 0, dy = w->isDialog ? win::kFrame + win::kCaptionHeight : 0;
      const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
      w->rect = {x + dx, y + dy, x + dx + width, y + dy + height};
    }
    if (!(flags & SWP_NOSIZE)) {
      const LONG fx = w->isDialog ? 2 * win::kFrame : 0, fy = w->isDialog ? 2 * win::kFrame + win::kCaptionHeight : 0;
      w->rect.right = w->rect.left + std::max<LONG>(0, cx - fx);
      w->rect.bottom = w->rect.top + std::max<LONG>(0, cy - fy);
    }
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      else if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    win::touch(w);
    return TRUE;
  });
}

BOOL SetForegroundWindow(HWND window) { return IsWindow(window); }

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withWindow(window, FALSE, [&](Window* w) {
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
  });
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!window) return TRUE;
  return withWindow(window, FALSE, [](Window* w) {
    win::touch(w);
    return TRUE;
  });
}
BOOL UpdateWindow(HWND window) { return IsWindow(window); }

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
  std::lock_guard l(win::lock());
  Window* d = win::find(dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (HWND c : d->children)
    if (Window* k = win::find(c); k && k->id >= first && k->id <= last) {
      k->check = k->id == check ? BST_CHECKED : BST_UNCHECKED;
      win::touch(k);
    }
  return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, INT index) {
  return withWindow(window, LONG_PTR{0}, [&](Window* w) -> LONG_PTR {
    switch (index) {
      case GWL_STYLE: return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
      case GWL_EXSTYLE: return w->exStyle;
      case GWLP_ID: return w->id;
      case GWLP_USERDATA: return w->userData;
      case DWLP_USER: return w->isDialog ? w->dialogUser : 0;
      case DWLP_MSGRESULT: return w->isDialog ? w->messageResult : 0;
      default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
  });
}

LONG_PTR SetWindowLongPtrW(HWND window, INT index, LONG_PTR value) {
  return withWindow(window, LONG_PTR{0}, [&](Window* w) -> LONG_PTR {
    LONG_PTR old = 0;
    switch (index) {
      case GWLP_USERDATA: old = w->userData; w->userData = value; break;
      case DWLP_USER: if (!w->isDialog) break; old = w->dialogUser; w->dialogUser = value; break;
      case DWLP_MSGRESULT: if (!w->isDialog) break; old = w->messageResult; w->messageResult = value; break;
      case GWLP_ID: old = w->id; w->id = static_cast<INT>(value); break;
      case GWL_STYLE:
        // Visibility and enabling keep their own calls.
        old = static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
        win::touch(w);
        break;
      default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    return old;
  });
}

