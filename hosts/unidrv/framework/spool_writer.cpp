#include "spool_writer.h"

#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"

namespace qv::unidrv {

SpoolWriter::SpoolWriter(DWORD jobId) : jobId_(jobId) {
  thread_ = std::thread([this] { run(); });
}

SpoolWriter::~SpoolWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SpoolWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return busy_ || stop_; });
    // A buffer handed over before the end is still written: the caller
    // counted its bytes as spooled.
    if (!busy_) return;
    lock.unlock();
    const bool written = platform::spooler::appendSpoolData(jobId_, pending_.data(), pending_.size());
    const DWORD why = written ? 0 : GetLastError();
    lock.lock();
    if (!written) {
      failed_ = true;
      error_ = why;
    }
    pending_.clear();
    busy_ = false;
    changed_.notify_all();
  }
}

bool SpoolWriter::hand(std::vector<uint8_t>* buffer) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  if (failed_) return false;
  pending_.swap(*buffer);
  busy_ = true;
  changed_.notify_all();
  return true;
}

bool SpoolWriter::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  return !failed_;
}

DWORD SpoolWriter::error() {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace qv::unidrv
