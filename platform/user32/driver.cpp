// The null driver and the one installed.
#include "platform/user_driver.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/machine/wide.h"
#include "machine/test_hooks.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {

namespace {

std::atomic<Driver*>& installed() {
  static std::atomic<Driver*> d{nullptr};
  return d;
}

Driver& nullDriver() {
  static Driver d;
  return d;
}

void withoutDriver(bool without) {
  static Driver* loaded = nullptr;
  if (without && !loaded) loaded = setDriver(nullptr);
  if (!without && loaded) setDriver(std::exchange(loaded, nullptr));
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().withoutDriver = &withoutDriver, true);

}  // namespace

bool Driver::idleTurn() { return false; }

bool Driver::answersDialogs() { return false; }

ModalStep Driver::nextAction(ModalRun& run) {
  std::u16string caption(256, u'\0');
  caption.resize(static_cast<size_t>(std::max(0, GetWindowTextW(run.dialog, caption.data(), 256))));
  std::fprintf(stderr, "dialog %u \"%s\" has nobody to answer it: answered Cancel\n", run.dialogId,
               utf16ToUtf8(caption).value_or("?").c_str());
  return {ModalStep::Kind::cancel, {}};
}

void Driver::screenChanged(ModalRun& run) { takeChange(run.dialog); }

void Driver::modalEnded(ModalRun&) {}

void Driver::textOut(HDC, const gdi::DrawnText&) {}

Driver* setDriver(Driver* d) {
  Driver* previous = installed().exchange(d);
  return previous ? previous : &nullDriver();
}

Driver& driver() {
  Driver* d = installed().load();
  return d ? *d : nullDriver();
}

void takeChange(HWND window) {
  std::lock_guard l(lock());
  if (Window* w = find(window)) w->dirty = false;
}

bool anyWindowChanged() {
  std::lock_guard l(lock());
  for (HWND h : topLevelWindows())
    if (Window* w = find(h); w && w->dirty) return true;
  return false;
}

}  // namespace qv::platform::win
