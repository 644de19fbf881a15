// Cursors and icons: the system's shapes and pictures of a module's
// resources; the cursor shown is the desktop's.
#include "platform/cursor.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "machine/test_hooks.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/machine/dialog_resources.h"
#include "platform/modules.h"
#include "user32/desktop.h"
#include "user32/icons.h"
#include "user32/window_table.h"

namespace {

namespace gdi = qv::platform::gdi;

constexpr LONG kSystemIconSide = 32;

QvCursor kArrow{IDC_ARROW, nullptr, 0};
QvCursor kWait{IDC_WAIT, nullptr, 0};
QvCursor kHand{IDC_HAND, nullptr, 0};
QvCursor kBeam{IDC_IBEAM, nullptr, 0};

// System icons: a plain square of the kind's colour, so pictures show which.
struct SystemIcon {
  LPCWSTR name;
  COLORREF colour;
};
const SystemIcon kSystemIcons[] = {{IDI_APPLICATION, RGB(255, 255, 255)},
                                       {IDI_HAND, RGB(200, 0, 0)},
                                       {IDI_QUESTION, RGB(0, 80, 200)},
                                       {IDI_EXCLAMATION, RGB(240, 200, 0)},
                                       {IDI_ASTERISK, RGB(0, 120, 215)}};

struct Icons {
  std::mutex m;
  std::map<std::pair<HMODULE, std::pair<uintptr_t, uintptr_t>>, std::unique_ptr<QvCursor>> loaded;  // (module, (type, id))
  std::map<uintptr_t, std::unique_ptr<QvCursor>> system;
  std::set<const QvCursor*> all{&kArrow, &kWait, &kHand, &kBeam};
};

Icons& icons() {
  static Icons i;
  return i;
}

// A module's icon or cursor: a DIB whose top-left pixel's colour is see-through.
HICON loadPicture(HMODULE module, WORD id, LPCSTR type) {
  std::lock_guard l(icons().m);
  auto key = std::make_pair(module, std::make_pair(reinterpret_cast<uintptr_t>(type), uintptr_t{id}));
  if (auto it = icons().loaded.find(key); it != icons().loaded.end()) return it->second.get();
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(module, r);
  const void* bytes = g ? LockResource(g) : nullptr;
  if (!bytes) return nullptr;
  auto image = qv::platform::rc::decodeDib({static_cast<const uint8_t*>(bytes), SizeofResource(module, r)}, nullptr);
  if (!image || image->width == 0 || image->height == 0) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto icon = std::make_unique<QvCursor>();
  icon->picture = std::make_shared<gdi::Surface>(static_cast<LONG>(image->width), static_cast<LONG>(image->height), false, 0);
  for (size_t i = 0; i < image->pixels.size(); ++i) icon->picture->pixels[i] = image->pixels[i] | gdi::kOpaque;
  icon->key = icon->picture->pixels[0];
  QvCursor* raw = icon.get();
  icons().all.insert(raw);
  icons().loaded.emplace(key, std::move(icon));
  return raw;
}

HICON systemIcon(LPCWSTR name) {
  for (const SystemIcon& s : kSystemIcons) {
    if (s.name != name) continue;
    std::lock_guard l(icons().m);
    auto& slot = icons().system[reinterpret_cast<uintptr_t>(name)];
    if (!slot) {
      slot = std::make_unique<QvCursor>();
      slot->systemName = name;
      slot->picture = std::make_shared<gdi::Surface>(kSystemIconSide, kSystemIconSide, false, gdi::pixelOf(s.colour));
      slot->key = 0;  // nothing see-through
      icons().all.insert(slot.get());
    }
    return slot.get();
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

WORD idOf(const void* name) {
  const auto v = reinterpret_cast<uintptr_t>(name);
  return (v >> 16) == 0 ? static_cast<WORD>(v) : 0;
}

}  // namespace

namespace qv::platform::icons {

const QvCursor* iconOf(HANDLE handle) {
  std::lock_guard l(::icons().m);
  auto* c = static_cast<const QvCursor*>(handle);
  return ::icons().all.count(c) ? c : nullptr;
}

}  // namespace qv::platform::icons

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  if (module == nullptr) {
    if (name == IDC_ARROW) return &kArrow;
    if (name == IDC_WAIT) return &kWait;
    if (name == IDC_HAND) return &kHand;
    if (name == IDC_IBEAM) return &kBeam;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const WORD id = idOf(name);
  if (!id) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return loadPicture(module, id, RT_CURSOR);
}

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  return LoadCursorW(module, reinterpret_cast<LPCWSTR>(idOf(name) ? name : nullptr));
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  if (module == nullptr) return systemIcon(name);
  const WORD id = idOf(name);
  if (!id) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return loadPicture(module, id, RT_ICON);
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  if (!idOf(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return LoadIconW(module, reinterpret_cast<LPCWSTR>(name));
}

BOOL DestroyIcon(HICON) { return TRUE; }
BOOL DestroyCursor(HCURSOR) { return TRUE; }

HCURSOR SetCursor(HCURSOR cursor) {
  namespace win = qv::platform::win;
  std::lock_guard l(win::lock());
  win::ShownCursor& c = win::desktop().cursor;
  if (cursor == &kWait) ++c.waitsSet;
  return std::exchange(c.shape, cursor);
}

HCURSOR GetCursor() {
  namespace win = qv::platform::win;
  std::lock_guard l(win::lock());
  return win::desktop().cursor.shape;
}

INT ShowCursor(BOOL show) {
  namespace win = qv::platform::win;
  std::lock_guard l(win::lock());
  INT& count = win::desktop().cursor.count;
  return show ? ++count : --count;
}

BOOL DrawIconEx(HDC dc, INT x, INT y, HICON icon, INT width, INT height, UINT, HBRUSH, UINT) {
  const QvCursor* c = qv::platform::icons::iconOf(icon);
  if (!c || !c->picture) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Through a memory context, so the key colour stays see-through on any target.
  HDC source = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateBitmap(c->picture->width, c->picture->height, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(source, bitmap);
  for (LONG j = 0; j < c->picture->height; ++j)
    for (LONG i = 0; i < c->picture->width; ++i)
      SetPixel(source, i, j, gdi::colourOf(c->picture->pixels[static_cast<size_t>(j) * c->picture->width + i]));
  const INT w = width ? width : c->picture->width, h = height ? height : c->picture->height;
  const BOOL ok = TransparentBlt(dc, x, y, w, h, source, 0, 0, c->picture->width, c->picture->height, gdi::colourOf(c->key));
  SelectObject(source, old);
  DeleteObject(bitmap);
  DeleteDC(source);
  return ok;
}

BOOL DrawIcon(HDC dc, INT x, INT y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

namespace qv::platform::cursor {
namespace {

size_t waitCursorsShown() {
  std::lock_guard l(win::lock());
  return win::desktop().cursor.waitsSet;
}
bool waitCursorShowing() { return GetCursor() == &kWait; }

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().waitCursorsShown = &waitCursorsShown;
  hooks::testHooks().waitCursorShowing = &waitCursorShowing;
  return true;
}();

}  // namespace
}  // namespace qv::platform::cursor
