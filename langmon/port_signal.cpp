#include "port_signal.h"

#include "platform/machine/clock.h"

namespace qv::lmon {

void PortSignal::notify() {
  { std::lock_guard l(mutex_); }
  changed_.notify_all();
}

bool PortSignal::waitUntil(DWORD ms, const std::function<bool()>& done) {
  // Slices, so a fast machine clock held back for a working peer is seen.
  const platform::clock::Timeout end(ms);
  std::unique_lock l(mutex_);
  while (!done()) {
    if (end.expired()) return false;
    changed_.wait_until(l, end.sliceEnd());
  }
  return true;
}

}  // namespace qv::lmon
