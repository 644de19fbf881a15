#include "row_pipeline.h"

#include <algorithm>

namespace qv::qvprint {

RowPipeline::RowPipeline(PageCanvas& canvas, uint32_t ringLines)
    : canvas_(canvas), ring_(std::max(ringLines, 1u), std::vector<uint8_t>(size_t{canvas.width()} * 3)) {
  worker_ = std::thread([this] { work(); });
}

RowPipeline::~RowPipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void RowPipeline::work() {
  const auto ringSize = static_cast<uint32_t>(ring_.size());
  for (uint32_t y = 0; y < canvas_.height(); ++y) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || made_ - released_ < ringSize; });
      if (stop_) return;
    }
    // The slot is the worker's alone until made_ passes it.
    Status s = canvas_.render(y, ring_[y % ringSize].data());
    {
      std::lock_guard lock(mutex_);
      if (!s) {
        failure_ = std::move(s);
      } else {
        ++made_;
      }
    }
    changed_.notify_all();
    if (!failure_) return;
  }
}

Expected<const uint8_t*> RowPipeline::next() {
  std::unique_lock lock(mutex_);
  if (handedOut_) {
    ++released_;
    handedOut_ = false;
    changed_.notify_all();
  }
  if (released_ >= canvas_.height()) return Error{"no lines left on the page"};
  changed_.wait(lock, [&] { return made_ > released_ || !failure_; });
  if (made_ > released_) {
    handedOut_ = true;
    return ring_[released_ % ring_.size()].data();
  }
  return Error{failure_.error()};
}

}  // namespace qv::qvprint
