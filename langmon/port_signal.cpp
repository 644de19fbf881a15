#include "port_signal.h"

#include <unistd.h>

#include "platform/machine/clock.h"

namespace qv::lmon {

void PortSignal::notify() {
  { std::lock_guard l(mutex_); }
  changed_.notify_all();
}

bool PortSignal::waitUntil(DWORD ms, const std::function<bool()>& done) {
  // What a port waits for comes from its other threads (the reader above
  // all): while one of them has work but no processor, the clock keeps real
  // time, as it does for a working peer process. Held before the limit is
  // set, so a slow first look cannot use it up.
  platform::clock::PeerWait ownThreads(::getpid());
  // Slices, so a fast machine clock held back for a working peer is seen.
  const platform::clock::Timeout end(ms);
  std::unique_lock l(mutex_);
  while (!done()) {
    if (end.expired()) return false;
    changed_.wait_until(l, platform::clock::RealClock::now() + ownThreads.slice(end));
    l.unlock();
    ownThreads.look();
    l.lock();
  }
  return true;
}

}  // namespace qv::lmon
