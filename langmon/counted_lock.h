// The monitor's one kind of lock: a mutex that counts who is inside or
// waiting, so a port can tell whether anyone still uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qv::lmon {

class CountedLock {
 public:
  void lock() {
    entries_.fetch_add(1);
    mutex_.lock();
  }
  void unlock() {
    mutex_.unlock();
    entries_.fetch_sub(1);
  }
  int32_t entries() const { return entries_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<int32_t> entries_{0};
};

using Hold = std::lock_guard<CountedLock>;

}  // namespace qv::lmon
