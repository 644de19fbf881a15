#include "job/page_pipeline.h"

#include <algorithm>
#include <cstring>

namespace qv::imaging {

void Strip_Store::Add(const BYTE* line, size_t lineBytes, DWORD outputLine, DWORD firstByte, DWORD endByte) {
  lineBytes_ = lineBytes;
  strips_.push_back({outputLine, firstByte, endByte, bytes_.size()});
  bytes_.insert(bytes_.end(), line, line + lineBytes);
}

Page_Pipeline::Page_Pipeline(Page_Stages& stages, unsigned workers, DWORD planeCount, DWORD rowPixels,
                             size_t lineBytes)
    : stages_(stages), planeCount_(planeCount) {
  workers = std::max(workers, 1u);
  // Room for every converter to hold a batch while the halftone, the
  // formatter and the caller each hold one more, and a little slack.
  slots_.resize(2 * size_t{workers} + 4);
  for (Batch& b : slots_) {
    b.rows.reserve(kBatchRows);
    b.rgb.reserve(kBatchRows * rowPixels * 3);
    b.planes.reserve(kBatchRows * rowPixels * planeCount);
    b.strips.Reserve(kBatchRows * Strip_Store::kMaxLinesPerRow, lineBytes);
  }
  threads_.reserve(workers + 2);
  try {
    for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this, w] { Convert_Work(w); });
    threads_.emplace_back([this] { Halftone_Work(); });
    threads_.emplace_back([this] { Write_Work(); });
  } catch (...) {
    // Threads refused: stop those that started before handing on the failure.
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    toConvert_.notify_all();
    toHalftone_.notify_all();
    toWrite_.notify_all();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

Page_Pipeline::~Page_Pipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  toConvert_.notify_all();
  toHalftone_.notify_all();
  toWrite_.notify_all();
  toCaller_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Page_Pipeline::Rethrow_Failure() {
  if (failure_) std::rethrow_exception(failure_);
}

void Page_Pipeline::Fail(std::unique_lock<std::mutex>& lock) {
  if (!failure_) failure_ = std::current_exception();
  Stop(lock);
}

void Page_Pipeline::Stop(std::unique_lock<std::mutex>& lock) {
  stop_ = true;
  lock.unlock();
  toConvert_.notify_all();
  toHalftone_.notify_all();
  toWrite_.notify_all();
  toCaller_.notify_all();
}

void Page_Pipeline::Deliver_Written(std::unique_lock<std::mutex>& lock) {
  while (delivered_ < written_ && !outputRefused_) {
    Batch& b = Slot(delivered_);
    lock.unlock();
    // Written batches are the caller's until delivered_ passes them.
    const bool taken = b.output.Deliver();
    lock.lock();
    ++delivered_;
    if (!taken) {
      outputRefused_ = true;
      Stop(lock);
      lock.lock();
    }
  }
}

void Page_Pipeline::Add_Row(DWORD row, DWORD x, const BYTE* rgb, DWORD pixels) {
  std::unique_lock lock(mutex_);
  Rethrow_Failure();
  Deliver_Written(lock);
  if (outputRefused_) return;
  if (!filling_) {
    for (;;) {
      toCaller_.wait(lock, [&] {
        return failure_ || delivered_ < written_ || submitted_ - delivered_ < slots_.size();
      });
      Rethrow_Failure();
      Deliver_Written(lock);
      if (outputRefused_) return;
      if (submitted_ - delivered_ < slots_.size()) break;
    }
    filling_ = true;
  }
  Batch& b = Slot(submitted_);
  lock.unlock();
  // The slot being filled is the caller's alone until it is submitted.
  const bool hasPixels = rgb != nullptr && pixels != 0;
  const size_t rgbAt = b.rgb.size(), planesAt = b.planes.size();
  if (hasPixels) {
    b.rgb.insert(b.rgb.end(), rgb, rgb + size_t{pixels} * 3);
    b.planes.resize(planesAt + size_t{pixels} * planeCount_);
  }
  b.rows.push_back({row, x, hasPixels ? pixels : 0, rgbAt, planesAt, hasPixels});
  if (b.rows.size() < kBatchRows) return;
  lock.lock();
  Submit(lock);
}

void Page_Pipeline::Submit(std::unique_lock<std::mutex>& lock) {
  filling_ = false;
  ++submitted_;
  lock.unlock();
  toConvert_.notify_one();
}

void Page_Pipeline::Finish() {
  std::unique_lock lock(mutex_);
  Rethrow_Failure();
  if (filling_ && !outputRefused_) {
    if (!Slot(submitted_).rows.empty()) {
      Submit(lock);
      lock.lock();
    } else {
      filling_ = false;
    }
  }
  for (;;) {
    Deliver_Written(lock);
    if (outputRefused_ || delivered_ == submitted_) return;
    toCaller_.wait(lock, [&] { return failure_ || delivered_ < written_; });
    Rethrow_Failure();
  }
}

void Page_Pipeline::Convert_Work(unsigned worker) {
  for (;;) {
    std::unique_lock lock(mutex_);
    toConvert_.wait(lock, [&] { return stop_ || nextToConvert_ < submitted_; });
    if (stop_) return;
    const size_t n = nextToConvert_++;
    Batch& b = Slot(n);
    lock.unlock();
    try {
      for (const Row& r : b.rows)
        if (r.hasPixels) stages_.Convert(worker, b.rgb.data() + r.rgbAt, r.pixels, b.planes.data() + r.planesAt);
    } catch (...) {
      lock.lock();
      Fail(lock);
      return;
    }
    lock.lock();
    b.converted = true;
    const bool next = n == halftoned_;
    lock.unlock();
    if (next) toHalftone_.notify_one();
  }
}

void Page_Pipeline::Halftone_Work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    toHalftone_.wait(lock, [&] { return stop_ || (halftoned_ < submitted_ && Slot(halftoned_).converted); });
    if (stop_) return;
    Batch& b = Slot(halftoned_);
    lock.unlock();
    try {
      for (const Row& r : b.rows)
        stages_.Halftone(r.row, r.x, r.pixels, r.hasPixels ? b.planes.data() + r.planesAt : nullptr, b.strips);
    } catch (...) {
      lock.lock();
      Fail(lock);
      return;
    }
    lock.lock();
    ++halftoned_;
    lock.unlock();
    toWrite_.notify_one();
  }
}

void Page_Pipeline::Write_Work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    toWrite_.wait(lock, [&] { return stop_ || written_ < halftoned_; });
    if (stop_) return;
    Batch& b = Slot(written_);
    lock.unlock();
    try {
      const Output_Hold::Capture capture(b.output);
      stages_.Write(b.strips);
    } catch (...) {
      lock.lock();
      Fail(lock);
      return;
    }
    // Emptied for its next use, but for its bytes; the buffers keep their room.
    b.rows.clear();
    b.rgb.clear();
    b.planes.clear();
    b.strips.Clear();
    lock.lock();
    b.converted = false;
    ++written_;
    lock.unlock();
    toCaller_.notify_one();
  }
}

}  // namespace qv::imaging
