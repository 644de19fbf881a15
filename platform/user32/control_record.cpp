// The records built-in classes keep in their windows' extra bytes: the last
// slot holds a shared owner of the record, read and replaced under the
// table's lock so that a procedure on another thread gets the record or
// nothing.
#include <cstring>

#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

using Holder = std::shared_ptr<void>;

// Lock held. False for a window whose class keeps no record.
bool slotOf(const Window* w, size_t* at) {
  if (!w || !w->windowClass || !w->windowClass->keepsRecord) return false;
  if (w->extra.size() < sizeof(Holder*)) return false;
  *at = w->extra.size() - sizeof(Holder*);
  return true;
}

Holder* readHolder(const Window& w, size_t at) {
  Holder* h = nullptr;
  std::memcpy(&h, w.extra.data() + at, sizeof h);
  return h;
}

}  // namespace

std::shared_ptr<void> replaceControlRecord(Window& w, std::shared_ptr<void> record) {
  size_t at = 0;
  if (!slotOf(&w, &at)) return record;
  Holder* old = readHolder(w, at);
  Holder* now = record ? new Holder(std::move(record)) : nullptr;
  std::memcpy(w.extra.data() + at, &now, sizeof now);
  if (!old) return nullptr;
  Holder out = std::move(*old);
  delete old;
  return out;
}

void setControlRecord(HWND window, std::shared_ptr<void> record) {
  Holder old;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!w) return;
    old = replaceControlRecord(*w, std::move(record));
  }
  // Let go of outside the lock: the record's end may call into the table.
  old.reset();
}

std::shared_ptr<void> controlRecord(HWND window) {
  std::lock_guard l(lock());
  const Window* w = find(window);
  size_t at = 0;
  if (!slotOf(w, &at)) return nullptr;
  Holder* h = readHolder(*w, at);
  return h ? *h : nullptr;
}

void* heldRecord(const Window& w) {
  size_t at = 0;
  if (!slotOf(&w, &at)) return nullptr;
  Holder* h = readHolder(w, at);
  return h ? h->get() : nullptr;
}

void freeControlRecord(Window& w) {
  size_t at = 0;
  if (!slotOf(&w, &at)) return;
  Holder* h = readHolder(w, at);
  std::memset(w.extra.data() + at, 0, sizeof h);
  delete h;
}

bool touchesRecord(const Window& w, size_t offset, size_t size) {
  size_t at = 0;
  return slotOf(&w, &at) && offset + size > at && offset < at + sizeof(Holder*);
}

}  // namespace qv::platform::win
