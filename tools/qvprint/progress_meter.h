// How far a job has got, for a person watching a terminal: one line on
// standard error, "page n of N, p%", rewritten in place only when it changes
// and cleared when the job ends. Without a terminal, only what a job waits
// for is told, a line once for each thing it waits for. Its calls may come
// from several threads.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <set>
#include <string>

namespace qv::qvprint {

class ProgressMeter {
 public:
  // Shows nothing unless `enabled`.
  ProgressMeter(std::ostream& err, bool enabled, uint32_t pages);
  ~ProgressMeter();

  // Row `row` of `rows` of page `page` (1-based) is done.
  void update(uint32_t page, uint32_t row, uint32_t rows);
  // The job waits for `what` ("the printer to take job 3") and has waited
  // `seconds`: "waiting for what (12 s)", rewritten as it changes; without
  // a terminal "qvprint: waiting for what" once it has lasted 2 s.
  void waiting(const std::string& what, uint32_t seconds);
  // A line of its own, under the progress line when there is one.
  void tell(const std::string& line);
  // Clears the line.
  void finish();

 private:
  std::ostream& err_;
  bool enabled_;
  uint32_t pages_;
  void show(std::string text);
  std::string shown_;
  std::set<std::string> told_;  // the waits told as lines
  std::mutex m_;
};

}  // namespace qv::qvprint
