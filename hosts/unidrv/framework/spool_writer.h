// A document's spool file appended on a thread of its own: the rendering
// thread hands over a full buffer and goes on filling another while the
// first one's bytes go to the file, in the order they were handed over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/types.h"

namespace qv::unidrv {

class SpoolWriter {
 public:
  explicit SpoolWriter(DWORD jobId);
  // Waits for the write in flight.
  ~SpoolWriter();
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  // Takes `buffer` to append and leaves in its place an empty one (the one
  // written before, its memory kept), once that one is written. False,
  // taking nothing, when an earlier append failed: error() says why.
  bool hand(std::vector<uint8_t>* buffer);
  // Waits until everything handed over is in the file; false when an
  // append failed.
  bool drain();
  // The last error of the append that failed.
  DWORD error();

 private:
  void run();

  const DWORD jobId_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> pending_;  // handed over, not yet written while `busy_`
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;
  DWORD error_ = 0;
  std::thread thread_;
};

}  // namespace qv::unidrv
