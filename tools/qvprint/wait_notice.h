// A wait that may last: once it has lasted kNoticeAfterMs of the machine's
// clock, what it waits for is told once, so a person never watches a
// silent terminal for long (a printer that does not answer holds the check
// before the document for minutes).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qv::qvprint {

inline constexpr unsigned kNoticeAfterMs = 2000;

class WaitNotice {
 public:
  // `tell` runs on a thread of the notice's own, unless `quiet` then says
  // the wait is told otherwise (a dialog asks a person, say).
  WaitNotice(std::function<void()> tell, std::function<bool()> quiet);
  // The wait is over: nothing more is told.
  ~WaitNotice();
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool over_ = false;
  std::thread thread_;
};

}  // namespace qv::qvprint
