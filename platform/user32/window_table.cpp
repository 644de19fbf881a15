// The window table: slots with generations, each window's desktop, the
// registered classes and the thread queues.
#include "user32/window_table.h"

#include <algorithm>
#include <set>

#include "machine/test_hooks.h"
#include "platform/machine/ascii.h"
#include "platform/threads.h"
#include "user32/desktop.h"

namespace qv::platform::win {
namespace {

// A handle is (generation << kSlotBits) | (slot + 1): never null, and never
// the same for two windows of one slot.
constexpr unsigned kSlotBits = 20;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;

// Handles are the process's, so a stale one never names a window of another
// desktop; the window is its desktop's.
struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<Window> window;
  const Desktop* desktop = nullptr;
};

struct Table {
  std::mutex m;
  std::vector<Slot> slots;
  std::vector<size_t> free;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::mutex queuesLock;  // apart from the table's: queues are made with the table locked
  std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

// Never destroyed: a machine that ends with the program ends its desktop's
// windows after static objects went.
Table& table() {
  static Table* t = new Table;
  return *t;
}

// The built-in classes' procedures, apart from the table's lock: asked with it held.
struct BuiltInProcedures {
  std::mutex m;
  std::vector<WNDPROC> all;
};

BuiltInProcedures& builtInProcedures() {
  static BuiltInProcedures p;
  return p;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = (a[i] >= u'A' && a[i] <= u'Z') ? static_cast<char16_t>(a[i] + 32) : a[i];
    const char16_t y = (b[i] >= u'A' && b[i] <= u'Z') ? static_cast<char16_t>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::mutex& lock() { return table().m; }

std::shared_ptr<ThreadQueue> currentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = [] {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    q->thread = std::this_thread::get_id();
    std::lock_guard l(table().queuesLock);
    auto& all = table().queues;
    std::erase_if(all, [](const auto& e) { return e.second.expired(); });
    all[q->threadId] = q;
    return q;
  }();
  return queue;
}

std::shared_ptr<ThreadQueue> queueOf(DWORD threadId) {
  std::lock_guard l(table().queuesLock);
  auto it = table().queues.find(threadId);
  return it == table().queues.end() ? nullptr : it->second.lock();
}

namespace {

// The slot of a live window, whichever desktop it is on; lock held.
Slot* slotOf(HWND handle) {
  const auto v = reinterpret_cast<uintptr_t>(handle);
  if (isForeign(handle)) return nullptr;
  const uintptr_t slot = v & kSlotMask;
  if (slot == 0) return nullptr;
  Table& t = table();
  if (slot - 1 >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot - 1];
  if (!s.window || (v >> kSlotBits) != s.generation) return nullptr;
  return &s;
}

}  // namespace

Window* find(HWND handle) {
  Slot* s = slotOf(handle);
  return s && s->desktop == &desktop() ? s->window.get() : nullptr;
}

bool onAnotherDesktop(HWND handle) {
  const Slot* s = handle ? slotOf(handle) : nullptr;
  return s && s->desktop != &desktop();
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
  // Generations stay below the foreign marker bit.
  s.generation &= 0x3FFFFFFF;
  if (s.generation == 0) s.generation = 1;
  const auto handle = reinterpret_cast<HWND>((static_cast<uintptr_t>(s.generation) << kSlotBits) | (index + 1));
  window->handle = handle;
  const bool topLevel = !(window->style & WS_CHILD);
  const bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
  s.window = std::move(window);
  s.desktop = &desktop();
  if (topLevel) {
    // New windows go on top of their layer.
    std::vector<HWND>& order = desktop().topOrder;
    auto at = order.end();
    if (!topmost)
      at = std::find_if(order.begin(), order.end(), [](HWND h) {
        Window* w = find(h);
        return w && (w->exStyle & WS_EX_TOPMOST);
      });
    order.insert(at, handle);
  }
  return handle;
}

void remove(HWND handle) {
  Window* w = find(handle);
  if (!w) return;
  const std::vector<HWND> children = w->children;
  for (HWND c : children) remove(c);
  if (Window* p = find(w->parent)) std::erase(p->children, handle);
  std::erase(desktop().topOrder, handle);
  freeControlRecord(*w);
  const size_t index = (reinterpret_cast<uintptr_t>(handle) & kSlotMask) - 1;
  table().slots[index].window.reset();
  table().slots[index].desktop = nullptr;
  table().free.push_back(index);
}

Window* dialogOf(Window* w) {
  while (w && !w->isDialog) w = find(w->parent);
  return w;
}

Window* topOf(Window* w) {
  while (w && (w->style & WS_CHILD)) {
    Window* p = find(w->parent);
    if (!p) break;
    w = p;
  }
  return w;
}

void touch(Window* w) {
  if (!w) return;
  w->invalid = true;
  // What a window changes while it is painted for a picture shows next time.
  if (currentQueue()->composing) return;
  if (Window* t = topOf(w)) t->dirty = true;
  if (Window* d = dialogOf(w)) d->dirty = true;
}

std::vector<HWND> topLevelWindows() { return desktop().topOrder; }

void raise(HWND handle) {
  std::vector<HWND>& order = desktop().topOrder;
  Window* w = find(handle);
  if (!w || (w->style & WS_CHILD)) return;
  std::erase(order, handle);
  auto at = order.end();
  if (!(w->exStyle & WS_EX_TOPMOST))
    at = std::find_if(order.begin(), order.end(), [](HWND h) {
      Window* o = find(h);
      return o && (o->exStyle & WS_EX_TOPMOST);
    });
  order.insert(at, handle);
}

void placeBehind(HWND handle, HWND above) {
  std::vector<HWND>& order = desktop().topOrder;
  if (!find(handle) || !find(above) || handle == above) return;
  std::erase(order, handle);
  auto at = std::find(order.begin(), order.end(), above);
  order.insert(at, handle);
}

void lower(HWND handle) {
  std::vector<HWND>& order = desktop().topOrder;
  if (!find(handle)) return;
  std::erase(order, handle);
  order.insert(order.begin(), handle);
}

std::shared_ptr<const WindowClass> findClass(std::u16string_view name, HMODULE module) {
  std::shared_ptr<const WindowClass> global;
  for (const auto& c : table().classes) {
    if (!sameName(c->name, name)) continue;
    if (c->module == module && !c->builtIn) return c;
    if (!global || (global->builtIn && !c->builtIn)) global = c;
  }
  return global;
}

ATOM addClass(std::shared_ptr<WindowClass> c) {
  Table& t = table();
  for (const auto& k : t.classes)
    if (!k->builtIn && k->module == c->module && sameName(k->name, c->name)) return 0;
  c->atom = t.nextAtom++;
  t.classes.push_back(std::move(c));
  return t.classes.back()->atom;
}

bool removeClass(std::u16string_view name, HMODULE module) {
  Table& t = table();
  for (auto it = t.classes.begin(); it != t.classes.end(); ++it)
    if (!(*it)->builtIn && (*it)->module == module && sameName((*it)->name, name)) {
      t.classes.erase(it);
      return true;
    }
  return false;
}

bool isBuiltInProcedure(WNDPROC procedure) {
  auto& p = builtInProcedures();
  std::lock_guard l(p.m);
  return std::find(p.all.begin(), p.all.end(), procedure) != p.all.end();
}

void registerBuiltIn(std::u16string name, WNDPROC procedure, HBRUSH background, INT windowExtra) {
  if (procedure != &dialogClassProcedure) {
    std::lock_guard l(builtInProcedures().m);
    builtInProcedures().all.push_back(procedure);
  }
  std::lock_guard l(lock());
  auto c = std::make_shared<WindowClass>();
  c->name = std::move(name);
  c->procedure = procedure;
  c->builtIn = true;
  c->unicode = true;
  c->background = background;
  c->windowExtra = windowExtra;
  c->keepsRecord = windowExtra >= kControlRecordBytes;
  c->style = CS_GLOBALCLASS;
  c->atom = table().nextAtom++;
  table().classes.push_back(std::move(c));
}

RECT nonClient(DWORD style, DWORD exStyle) {
  RECT r{0, 0, 0, 0};
  const bool framed = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) || (style & DS_MODALFRAME) ||
                      (exStyle & WS_EX_DLGMODALFRAME);
  // A child's border is one pixel; a top-level window's frame is fixed.
  const LONG frame = framed ? ((style & WS_CHILD) && !(style & WS_DLGFRAME) ? 1 : kFrame) : 0;
  r = {frame, frame, frame, frame};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
  if (exStyle & WS_EX_CLIENTEDGE) r.left += kClientEdge, r.top += kClientEdge, r.right += kClientEdge, r.bottom += kClientEdge;
  return r;
}

RECT clientInWindow(const Window& w) {
  // Built-in controls draw their own borders inside their rectangle.
  const RECT n = (w.windowClass && w.windowClass->builtIn && !w.isDialog) ? RECT{0, 0, 0, 0} : nonClient(w.style, w.exStyle);
  const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  return {n.left, n.top, std::max(n.left, width - n.right), std::max(n.top, height - n.bottom)};
}

POINT clientOrigin(const Window& w) {
  const RECT c = clientInWindow(w);
  POINT p{w.rect.left + c.left, w.rect.top + c.top};
  if (w.style & WS_CHILD) {
    if (Window* parent = find(w.parent)) {
      const POINT o = clientOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

namespace {

// A test machine going ends its desktop: the windows end as at a process's
// end, without a message (their procedures may be gone with the test's
// frame). What waits for them in any queue goes with them, and the calling
// thread, which was on the desktop, is left with a queue as new; a sender
// waiting still gets its answer.
void endDesktop() {
  std::vector<HWND> gone;
  std::set<std::shared_ptr<ThreadQueue>> queues{currentQueue()};
  {
    std::lock_guard l(lock());
    const Desktop* ending = &desktop();
    for (const Slot& s : table().slots)
      if (s.window && s.desktop == ending) {
        gone.push_back(s.window->handle);
        if (s.window->queue) queues.insert(s.window->queue);
      }
    for (HWND h : gone) {
      if (!find(h)) continue;  // a child of one removed before it
      withdraw(h);
      remove(h);
    }
    dropDesktop();
  }
  const std::set<HWND> goneSet(gone.begin(), gone.end());
  for (const std::shared_ptr<ThreadQueue>& q : queues) {
    for (HWND h : gone) dropPending(*q, h);
    std::lock_guard l(q->m);
    std::erase_if(q->timers, [&](const Timer& t) { return goneSet.count(t.window) != 0; });
    std::erase_if(q->tracking, [&](const Tracking& t) { return goneSet.count(t.window) != 0; });
  }
  const std::shared_ptr<ThreadQueue> q = currentQueue();
  dropPending(*q, nullptr);
  std::lock_guard l(q->m);
  q->quit = false;
  q->exitCode = 0;
  q->timers.clear();
  q->tracking.clear();
  q->last = MSG{};
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().endDesktop = &endDesktop, true);

}  // namespace

}  // namespace qv::platform::win
