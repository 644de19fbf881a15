#include "port_signal.h"

#include "platform/machine/clock.h"

namespace qv::lmon {

void PortSignal::notify() {
  { std::lock_guard l(mutex_); }
  changed_.notify_all();
}

bool PortSignal::waitUntil(DWORD ms, const std::function<bool()>& done) {
  std::unique_lock l(mutex_);
  return changed_.wait_until(l, platform::clock::deadlineAfter(ms), done);
}

}  // namespace qv::lmon
