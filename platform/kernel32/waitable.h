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
    } else if (!changed.wait_until(l, clock::deadlineAfter(milliseconds), [&] { return set; })) {
      return WAIT_TIMEOUT;
    }
    if (autoReset) set = false;
    return WAIT_OBJECT_0;
  }
  void raise() {
    std::lock_guard l(m);
    set = true;
    if (autoReset) changed.notify_one();
    else changed.notify_all();
  }
};

}  // namespace qv::platform
