// The process's table of kernel-object handles.
#include "machine/handle_table.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace qv::platform::handles {
namespace {

// Values step by 4 from a base no pointer-sized sentinel uses, as Windows
// handles do; they never come back after a close.
constexpr uintptr_t kFirstHandle = 0x1000;
constexpr uintptr_t kHandleStep = 4;

struct Table {
  std::mutex mutex;
  uintptr_t next = kFirstHandle;
  std::unordered_map<HANDLE, std::shared_ptr<Object>> objects;
};

void closeAllAtExit();

// The table outlives the process's exit: a thread may still close a handle
// while exit runs. What is open then is closed at exit, as the system closes
// a process's handles, and a later close finds nothing.
Table& table() {
  static Table* const t = [] {
    auto* made = new Table;
    std::atexit(closeAllAtExit);
    return made;
  }();
  return *t;
}

void closeAllAtExit() {
  std::unordered_map<HANDLE, std::shared_ptr<Object>> open;
  {
    std::lock_guard lock(table().mutex);
    open.swap(table().objects);
  }
  // Destroyed outside the lock: an object may close handles of its own.
}

}  // namespace

HANDLE add(std::shared_ptr<Object> object) {
  std::lock_guard lock(table().mutex);
  const auto h = reinterpret_cast<HANDLE>(table().next);
  try {
    table().objects.emplace(h, std::move(object));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  table().next += kHandleStep;
  return h;
}

std::shared_ptr<Object> find(HANDLE handle) {
  std::lock_guard lock(table().mutex);
  auto it = table().objects.find(handle);
  return it == table().objects.end() ? nullptr : it->second;
}

bool close(HANDLE handle) {
  std::shared_ptr<Object> object;
  {
    std::lock_guard lock(table().mutex);
    auto it = table().objects.find(handle);
    if (it == table().objects.end()) return false;
    object = std::move(it->second);
    table().objects.erase(it);
  }
  object->closing();
  return true;
}

}  // namespace qv::platform::handles
