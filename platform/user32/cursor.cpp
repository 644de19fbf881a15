#include "platform/cursor.h"

#include <atomic>

#include "platform/lasterror.h"
#include "machine/test_hooks.h"

struct QvCursor {
  LPCWSTR name;
};

namespace {

QvCursor kArrow{IDC_ARROW};
QvCursor kWait{IDC_WAIT};
std::atomic<QvCursor*> shown{&kArrow};
std::atomic<size_t> waitShown{0};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  if (module == nullptr && name == IDC_ARROW) return &kArrow;
  if (module == nullptr && name == IDC_WAIT) return &kWait;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor == &kWait) ++waitShown;
  return shown.exchange(cursor);
}

namespace qv::platform::cursor {
namespace {

size_t waitCursorsShown() { return waitShown.load(); }
bool waitCursorShowing() { return shown.load() == &kWait; }

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().waitCursorsShown = &waitCursorsShown;
  hooks::testHooks().waitCursorShowing = &waitCursorShowing;
  return true;
}();

}  // namespace
}  // namespace qv::platform::cursor
