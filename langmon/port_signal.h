// What a port's waits end on: one condition that every change a waiter of
// the port looks for is announced through (a packet filed, reading turned
// on, a flag of the job status thread, a claim let go, the port closing).
// The waits keep their limits; they only no longer sleep past what they
// wait for.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/types.h"

namespace qv::lmon {

class PortSignal {
 public:
  // Call after changing what a waiter tests: the lock taken between the
  // change and the wake-up keeps a waiter from testing before the change
  // and sleeping after the wake-up.
  void notify();
  // true as soon as `done` holds, false when it still does not after `ms`
  // of the machine's clock (like the platform's other timed waits, at the
  // clock's speed also while a test holds the clock stopped). `done` is
  // called with the signal's lock held: it may take the port's other locks,
  // which nobody holds while notifying.
  bool waitUntil(DWORD ms, const std::function<bool()>& done);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace qv::lmon
