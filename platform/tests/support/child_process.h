// A helper process for cross-process tests: started with the test's machine
// root, its standard output read line by line, and always stopped by its
// own id when the object goes. It is also killed when the thread that
// started it ends, so a test that crashes or is killed leaves none behind:
// start helpers from a thread that outlives them (the test's own).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform::clock {
class Timeout;
}

namespace qv::platform::testing {

class ChildProcess {
 public:
  // Runs `program` with `args`, QV_MACHINE set to `machineRoot` and the
  // extra "NAME=value" entries added; its input is /dev/null.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& machineRoot,
               const std::vector<std::string>& extraEnvironment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of output (without its newline), or nothing when the
  // process closed its output or the time ran out.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The exit code, or -1 when it did not exit normally in time (it is then killed).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // The same, for a process whose work is mostly waiting on the machine's
  // clock: it is given up only once both `timeout` of real time and
  // `clockMilliseconds` of the clock have passed. A test that runs its
  // helpers on a fast clock sets the same speed in its own process
  // (clock::setSpeed), so that this wait reads their shared clock, which a
  // starved peer holds back.
  int wait(std::chrono::milliseconds timeout, unsigned clockMilliseconds);
  void kill();

 private:
  int waitUntil(std::chrono::milliseconds timeout, const clock::Timeout* onClock);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

}  // namespace qv::platform::testing
