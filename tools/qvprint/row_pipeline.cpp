#include "row_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "models/thread_count.h"

namespace qv::qvprint {

uint32_t pipelineLinesFor(size_t lineBytes) {
  const size_t fit = kPipelineBytes / std::max<size_t>(lineBytes, 1);
  return static_cast<uint32_t>(std::clamp<size_t>(fit, kMinPipelineLines, kMaxPipelineLines));
}

bool linesMadeBeside() { return threadCount() > 1; }

RowPipeline::RowPipeline(uint32_t lines, size_t lineBytes, Make make, std::optional<uint32_t> ringLines, bool beside)
    : lines_(lines),
      make_(std::move(make)),
      lineBytes_(lineBytes),
      // Never more slots than lines: a short page needs no more.
      ringLines_(std::clamp(ringLines.value_or(pipelineLinesFor(lineBytes)), 1u, std::max(lines, 1u))),
      // Left unfilled: the worker's first writes bring its pages in, not the caller.
      ring_(std::make_unique_for_overwrite<uint8_t[]>(ringLines_ * lineBytes)),
      resumeAt_(ringLines_ - std::max(ringLines_ / 2, 1u)) {
  if (beside) worker_ = std::thread([this] { work(); });
}

RowPipeline::RowPipeline(PageCanvas& canvas, std::optional<uint32_t> ringLines, bool beside)
    : RowPipeline(
          canvas.height(), size_t{canvas.width()} * 3,
          [&canvas](uint32_t y, uint8_t* out) { return canvas.render(y, out); }, ringLines, beside) {}

RowPipeline::~RowPipeline() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void RowPipeline::makeHere() {
  while (made_ < wanted_ && failure_) {
    Status s = make_(made_, slot(made_));
    if (!s) failure_ = std::move(s);
    else ++made_;
  }
}

void RowPipeline::work() {
  for (uint32_t i = 0; i < lines_; ++i) {
    {
      std::unique_lock lock(mutex_);
      if (made_ - released_ == ringLines_) {
        workerWaiting_ = true;
        changed_.wait(lock, [&] { return stop_ || made_ - released_ <= resumeAt_; });
        workerWaiting_ = false;
      }
      if (stop_) return;
    }
    // The slot is the worker's alone until made_ passes it.
    Status s = make_(i, slot(i));
    const bool failed = !s;
    bool wake = failed;
    {
      std::lock_guard lock(mutex_);
      if (failed) {
        failure_ = std::move(s);
      } else {
        ++made_;
      }
      wake = wake || (readerWaiting_ && made_ >= wanted_);
    }
    if (wake) changed_.notify_all();
    if (failed) return;
  }
}

Expected<const uint8_t*> RowPipeline::next(uint32_t count) {
  std::unique_lock lock(mutex_);
  if (handedOut_ != 0) {
    released_ += handedOut_;
    handedOut_ = 0;
    if (workerWaiting_ && made_ - released_ <= resumeAt_) changed_.notify_all();
  }
  if (released_ >= lines_) return Error{"no lines left"};
  count = std::min(count, lines_ - released_);
  if (count == 0 || released_ % ringLines_ + count > ringLines_)
    return Error{"lines " + std::to_string(released_) + " to " + std::to_string(released_ + count - 1) +
                 " do not lie together in a ring of " + std::to_string(ringLines_)};
  wanted_ = released_ + count;
  if (!worker_.joinable()) makeHere();
  if (made_ < wanted_ && failure_) {
    readerWaiting_ = true;
    changed_.wait(lock, [&] { return made_ >= wanted_ || !failure_; });
    readerWaiting_ = false;
  }
  if (made_ >= wanted_) {
    handedOut_ = count;
    return slot(released_);
  }
  return Error{failure_.error()};
}

PrefetchedSource::PrefetchedSource(ImageSource& source, std::optional<uint32_t> ringLines, bool beside)
    : source_(source) {
  if (beside)
    rows_.emplace(
        source.height(), size_t{source.width()} * 3,
        [&source](uint32_t, uint8_t* out) { return source.readRow(out); }, ringLines, true);
  width_ = source.width();
  height_ = source.height();
}

Status PrefetchedSource::readRow(uint8_t* rgb) {
  if (!rows_) return source_.readRow(rgb);
  Expected<const uint8_t*> row = rows_->next();
  if (!row) return Error{row.error()};
  std::memcpy(rgb, *row, size_t{width_} * 3);
  return {};
}

}  // namespace qv::qvprint
