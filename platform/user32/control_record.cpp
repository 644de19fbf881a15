// The records control classes keep in their windows' extra bytes: each
// holds a shared owner of the record, read and replaced under the table's
// lock so that a procedure on another thread gets the record or nothing.
#include <cstring>

#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

using Holder = std::shared_ptr<void>;

// Lock held. False for a window with no room for a record.
bool readHolder(const Window* w, Holder** out) {
  if (!w || w->extra.size() < sizeof(Holder*)) return false;
  std::memcpy(out, w->extra.data(), sizeof(Holder*));
  return true;
}

}  // namespace

void setControlRecord(HWND window, std::shared_ptr<void> record) {
  Holder* old = nullptr;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!readHolder(w, &old)) return;
    Holder* now = record ? new Holder(std::move(record)) : nullptr;
    std::memcpy(w->extra.data(), &now, sizeof now);
  }
  // Freed outside the lock: the record's end may call into the table.
  delete old;
}

std::shared_ptr<void> controlRecord(HWND window) {
  std::lock_guard l(lock());
  Holder* h = nullptr;
  if (!readHolder(find(window), &h) || !h) return nullptr;
  return *h;
}

void freeControlRecord(Window& w) {
  if (!w.windowClass || !w.windowClass->builtIn || w.windowClass->windowExtra != kControlRecordBytes) return;
  Holder* h = nullptr;
  if (!readHolder(&w, &h)) return;
  std::memset(w.extra.data(), 0, sizeof h);
  delete h;
}

}  // namespace qv::platform::win
