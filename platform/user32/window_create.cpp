// Window classes, creating and destroying windows.
#include <algorithm>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {


namespace {

constexpr size_t kMaxClassName = 256;
constexpr INT kMaxWindowExtra = 4096;

std::u16string nameOf(LPCSTR name) {
  if (!name) return {};
  size_t n = 0;
  while (n < kMaxClassName && name[n]) ++n;
  return ansi::widen(std::string_view(name, n));
}

std::u16string nameOf(LPCWSTR name) {
  if (!name) return {};
  return std::u16string(name, wide::boundedLength(name, kMaxClassName));
}

template <class Class>
ATOM registerClass(const Class& c, std::u16string name, bool unicode, HICON small) {
  (void)small;
  if (!c.lpfnWndProc || name.empty() || c.cbWndExtra < 0 || c.cbWndExtra > kMaxWindowExtra) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto k = std::make_shared<WindowClass>();
  k->name = std::move(name);
  k->module = c.hInstance;
  k->style = c.style;
  k->procedure = c.lpfnWndProc;
  k->unicode = unicode;
  k->icon = c.hIcon;
  k->cursor = c.hCursor;
  k->background = c.hbrBackground;
  k->windowExtra = c.cbWndExtra;
  std::lock_guard l(lock());
  const ATOM atom = addClass(std::move(k));
  if (!atom) SetLastError(ERROR_CLASS_ALREADY_EXISTS);
  return atom;
}

bool isAtom(const void* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

}  // namespace

HWND createWindow(DWORD exStyle, std::u16string_view className, std::u16string_view name, DWORD style, INT x, INT y,
                  INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool ansi) {
  auto q = currentQueue();
  HWND handle = nullptr;
  {
    std::lock_guard l(lock());
    auto cls = findClass(className, instance);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* p = find(parent);
    if (style & WS_CHILD) {
      if (!parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    } else if (parent && parent != HWND_MESSAGE && !p) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->windowClass = cls;
    w->className = cls->name;
    w->procedure = cls->procedure;
    w->unicode = cls->builtIn ? true : cls->unicode;
    w->isDialog = cls->name == u"#32770";
    w->style = style & ~(WS_VISIBLE | WS_DISABLED);
    w->exStyle = exStyle;
    w->enabled = !(style & WS_DISABLED);
    w->text = std::u16string(name.substr(0, rc::kMaxTextUnits * 64));
    w->ansiCreated = ansi;
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = static_cast<INT>(reinterpret_cast<intptr_t>(menu));
    } else if (p) {
      // A top-level window's owner is the top-level window of what was given.
      w->owner = topOf(p)->handle;
      w->givenOwner = p->handle;
    }
    const INT screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = screenWidth / 2, height = screenHeight / 2;
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->thread = std::this_thread::get_id();
    w->queue = q;
    w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
    handle = add(std::move(w));
    if (!handle) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (p && (style & WS_CHILD)) p->children.push_back(handle);
  }
  std::u16string classText(className), nameText(name);
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   nameText.c_str(), classText.c_str(), exStyle};
  if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (!IsWindow(handle)) return nullptr;
  if (!(style & WS_CHILD)) {
    std::lock_guard l(lock());
    if (Window* w = find(handle)) publish(handle, w->className, w->text, (style & WS_VISIBLE) != 0);
  }
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

namespace {

void collect(HWND h, std::vector<HWND>* out) {
  Window* w = find(h);
  if (!w) return;
  out->push_back(h);
  for (HWND c : w->children) collect(c, out);
}

}  // namespace

bool destroyWindow(HWND window) {
  std::vector<HWND> owned, tree;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (w->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    if (w->destroying) return true;
    w->destroying = true;
    w->visible = false;
    touch(w);
    if (!(w->style & WS_CHILD))
      for (HWND t : topLevelWindows())
        if (Window* o = find(t); o && o->owner == window) owned.push_back(t);
    collect(window, &tree);
  }
  for (HWND o : owned) destroyWindow(o);
  forgetWindow(window);
  for (HWND h : tree) SendMessageW(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) SendMessageW(*it, WM_NCDESTROY, 0, 0);
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!w) return true;
    q = w->queue;
    if (Window* p = find(w->parent); p && (w->style & WS_CHILD)) touch(p);
    withdraw(window);
    remove(window);
  }
  if (q) {
    for (HWND h : tree) dropPending(*q, h);
    std::lock_guard l(q->m);
    std::erase_if(q->timers, [&](const Timer& t) { return std::find(tree.begin(), tree.end(), t.window) != tree.end(); });
    std::erase_if(q->tracking, [&](const Tracking& t) { return std::find(tree.begin(), tree.end(), t.window) != tree.end(); });
  }
  return true;
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;

ATOM RegisterClassA(const WNDCLASSA* c) {
  if (!c || !c->lpszClassName || win::isAtom(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return win::registerClass(*c, win::nameOf(c->lpszClassName), false, nullptr);
}
ATOM RegisterClassW(const WNDCLASSW* c) {
  if (!c || !c->lpszClassName || win::isAtom(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return win::registerClass(*c, win::nameOf(c->lpszClassName), true, nullptr);
}
ATOM RegisterClassExA(const WNDCLASSEXA* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXA) || !c->lpszClassName || win::isAtom(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return win::registerClass(*c, win::nameOf(c->lpszClassName), false, c->hIconSm);
}
ATOM RegisterClassExW(const WNDCLASSEXW* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXW) || !c->lpszClassName || win::isAtom(c->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return win::registerClass(*c, win::nameOf(c->lpszClassName), true, c->hIconSm);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE module) {
  if (!className || win::isAtom(className)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(win::lock());
  if (win::removeClass(win::nameOf(className), module)) return TRUE;
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

namespace {

template <class Class, class Name>
BOOL classInfo(HINSTANCE module, Name className, Class* out, bool ansi) {
  if (!className || !out || win::isAtom(className)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(win::lock());
  auto c = win::findClass(win::nameOf(className), module);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  (void)ansi;
  out->style = c->style;
  out->lpfnWndProc = c->procedure;
  out->cbClsExtra = 0;
  out->cbWndExtra = c->windowExtra;
  out->hInstance = c->module;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = nullptr;
  out->lpszClassName = className;
  return TRUE;
}

}  // namespace

BOOL GetClassInfoA(HINSTANCE module, LPCSTR className, WNDCLASSA* out) { return classInfo(module, className, out, true); }
BOOL GetClassInfoW(HINSTANCE module, LPCWSTR className, WNDCLASSW* out) { return classInfo(module, className, out, false); }

INT GetClassNameW(HWND window, LPWSTR buffer, INT maxChars) {
  if (!buffer || maxChars <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard l(win::lock());
  win::Window* w = win::find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const size_t n = std::min<size_t>(w->className.size(), static_cast<size_t>(maxChars) - 1);
  std::copy_n(w->className.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<INT>(n);
}

INT GetClassNameA(HWND window, LPSTR buffer, INT maxChars) {
  if (!buffer || maxChars <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WCHAR wide[257];
  const INT n = GetClassNameW(window, wide, 257);
  const std::string narrow = qv::platform::ansi::narrow(std::u16string_view(wide, static_cast<size_t>(n)));
  const size_t k = std::min<size_t>(narrow.size(), static_cast<size_t>(maxChars) - 1);
  narrow.copy(buffer, k);
  buffer[k] = 0;
  return static_cast<INT>(k);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, INT x, INT y, INT width,
                     INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className || win::isAtom(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  return win::createWindow(exStyle, win::nameOf(className), qv::platform::wide::view(windowName), style, x, y, width,
                           height, parent, menu, instance, param, false);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT width,
                     INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className || win::isAtom(className)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::u16string name;
  if (windowName) {
    size_t n = 0;
    while (n < qv::platform::rc::kMaxTextUnits * 64 && windowName[n]) ++n;
    name = qv::platform::ansi::widen(std::string_view(windowName, n));
  }
  return win::createWindow(exStyle, win::nameOf(className), name, style, x, y, width, height, parent, menu, instance,
                           param, true);
}

BOOL DestroyWindow(HWND window) { return win::destroyWindow(window) ? TRUE : FALSE; }
