#include "wait_notice.h"

#include <utility>

#include "platform/machine/clock.h"

namespace qv::qvprint {

WaitNotice::WaitNotice(std::function<void()> tell, std::function<bool()> quiet)
    : thread_([this, tell = std::move(tell), quiet = std::move(quiet)] {
        const platform::clock::Timeout due(kNoticeAfterMs);
        std::unique_lock lock(m_);
        while (!over_ && !due.expired()) cv_.wait_until(lock, due.sliceEnd());
        if (over_ || (quiet && quiet())) return;
        tell();
      }) {}

WaitNotice::~WaitNotice() {
  {
    std::lock_guard lock(m_);
    over_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

}  // namespace qv::qvprint
