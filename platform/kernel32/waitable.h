// Kernel objects WaitForSingleObject waits for besides mutexes.
#pragma once

#include <condition_variable>
#include <mutex>

#include "machine/handle_table.h"
#include "platform/machine/clock.h"
#include "platform/sync.h"

namespace qv::platform::handles {

struct Waitable : Object {
  // WAIT_OBJECT_0 or WAIT_TIMEOUT after `milliseconds` of the clock (INFINITE: none).
  virtual DWORD wait(DWORD milliseconds) = 0;
};

}  // namespace qv::platform::handles

namespace qv::platform {

// A flag with waiters: a thread's end, or an event.
struct Signal {
  std::mutex m;
  std::condition_variable changed;
  bool set = false;
  bool autoReset = false;

  DWORD wait(DWORD milliseconds) {
    std::unique_lock l(m);
    if (milliseconds == INFINITE) {
      changed.wait(l, [&] { return set; });
    } else if (!waitOnClock(l, milliseconds)) {
      return WAIT_TIMEOUT;
    }
    if (autoReset) set = false;
    return WAIT_OBJECT_0;
  }
  // Until set or `milliseconds` of the clock have passed, which is looked at
  // again at each slice: the machine's clock may change its rate meanwhile.
  bool waitOnClock(std::unique_lock<std::mutex>& l, DWORD milliseconds) {
    const clock::Timeout end(milliseconds);
    while (!set) {
      if (end.expired()) return false;
      changed.wait_until(l, end.sliceEnd());
    }
    return true;
  }
  void raise() {
    std::lock_guard l(m);
    set = true;
    if (autoReset) changed.notify_one();
    else changed.notify_all();
  }
};

}  // namespace qv::platform
