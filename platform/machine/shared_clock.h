// A fast clock shared by the processes of one machine through "run/clock":
// a value, the real instant it was taken, and the rate it runs at since:
// the machine's factor, or real speed while any process holds it.
#pragma once

#include <string>

namespace qv::platform::clock {

class SharedClock {
 public:
  struct Reading {
    double ticks = 0.0;  // clock milliseconds
    double rate = 1.0;   // clock milliseconds per real millisecond, now
    double factor = 1.0;
  };

  // The clock of the machine at `root`, made at `factor` and `seedTicks` when
  // it has no file yet, or running at `factor` from now on when it has one.
  // Null when the file cannot be made or mapped. Never unmapped: readers on
  // other threads may still hold it when the process changes machine.
  static SharedClock* open(const std::string& root, double factor, double seedTicks);

  Reading read() const;
  void setFactor(double factor);
  // This process's holds on real speed, one more or one fewer. Holds of
  // processes that died are dropped at the next change.
  void hold(bool more);

  struct Layout;

 private:
  SharedClock(int fd, Layout* layout) : fd_(fd), layout_(layout) {}
  template <typename Change>
  void change(Change&& c);

  int fd_;
  Layout* layout_;
};

// Whether a thread of process `pid` is running or waiting for a processor
// (the calling thread not counted).
bool processRunnable(int pid);

}  // namespace qv::platform::clock
