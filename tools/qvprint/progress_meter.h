// How far a job has got, for a person watching a terminal: one line on
// standard error, "page n of N, p%", rewritten in place only when it changes
// and cleared when the job ends.
#pragma once

#include <cstdint>
#include <iosfwd>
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
  // `seconds`: "waiting for what (12 s)", rewritten as it changes.
  void waiting(const std::string& what, uint32_t seconds);
  // Clears the line.
  void finish();

 private:
  std::ostream& err_;
  bool enabled_;
  uint32_t pages_;
  void show(std::string text);
  std::string shown_;
};

}  // namespace qv::qvprint
