// The one clock of the machine: Sleep, GetTickCount, GetLocalTime and every time-out of
// the platform (waits for mutexes, pipes, windows and dialogs) run on it.
//
// It runs at real speed, or faster by the factor QV_CLOCK_SPEED (a decimal
// number, e.g. "20") so that a test's waits of seconds pass in milliseconds.
// Child processes inherit the variable.
//
// A fast clock is one value shared by every process of the machine (a small
// file in its run/ folder), so they agree on it. It drops to real speed while
// any of them waits on a peer process that has work to do (PeerWait): a
// window of the clock spent waiting on a starved peer lasts at least its real
// length, as on Windows. A time-out is therefore a point on the clock, not a
// real instant: timed waits look at the clock again in slices (Timeout).
// At real speed no file is made and a time-out is a plain real deadline.
//
// A test may also stop the clock of its own process: time then moves only when
// someone sleeps or the test advances it, so waits that span minutes on
// Windows take no time. Waits with a time-out (threads, mutexes, pipes,
// dialogs) keep running at the clock's speed while it is stopped.
#pragma once

#include <chrono>
#include <sys/types.h>

#include "platform/sync.h"         // Sleep
#include "platform/system_info.h"  // GetTickCount, GetLocalTime
#include "platform/types.h"

namespace qv::platform::clock {

using RealClock = std::chrono::steady_clock;
class SharedClock;

inline constexpr double kMaxSpeed = 10000.0;

// The factor in force: QV_CLOCK_SPEED when it is a number in (0, kMaxSpeed],
// else 1.
double speed();
// Sets the factor for this process, its machine's shared clock and future
// children (tests). Values outside (0, kMaxSpeed] are refused (false).
// GetTickCount runs on without a jump.
bool setSpeed(double factor);

// The end of a timed wait, `milliseconds` of the clock from its making
// (INFINITE: none). Waiters block for slice() at most, then ask expired().
class Timeout {
 public:
  explicit Timeout(DWORD milliseconds);

  bool forever() const { return forever_; }
  bool expired() const;
  // Real time to block before looking again: what is left at the clock's
  // present rate, cut short while the rate may rise. Long for INFINITE.
  RealClock::duration slice() const;
  RealClock::time_point sliceEnd() const { return RealClock::now() + slice(); }
  // slice() for poll(): whole milliseconds rounded up, -1 for INFINITE.
  int pollMilliseconds() const;

 private:
  bool forever_ = false;
  SharedClock* shared_ = nullptr;  // set: the end is a value of the machine's shared clock
  double endTicks_ = 0.0;
  RealClock::time_point endReal_{};
};

// While it lives, the machine's clock runs at real speed whenever `peer` (a
// process of the machine; 0 for none known: no effect) has a thread that is
// running or waiting for a processor. The waiter blocks for slice() at most
// and then calls look(). Costs nothing at real speed.
class PeerWait {
 public:
  explicit PeerWait(pid_t peer);
  ~PeerWait();
  PeerWait(const PeerWait&) = delete;
  PeerWait& operator=(const PeerWait&) = delete;

  void look();
  // `t`'s slice, cut to the interval between looks at the peer.
  RealClock::duration slice(const Timeout& t) const;
  int pollMilliseconds(const Timeout& t) const;

 private:
  pid_t peer_;
  SharedClock* shared_ = nullptr;  // null: the clock is not shared, nothing to hold
  bool holding_ = false;
};

// Stops the clock at `localNow` (its day of the week is worked out here);
// tick counts go on from where they were. Undone by runClock().
void stopClockAt(const SYSTEMTIME& localNow);
// Back to running; tick counts go on from where the stop left them.
void runClock();
// Moves a stopped clock on and says so; no effect on a running one (false).
bool advance(DWORD milliseconds);

// Milliseconds since the system's boot at the clock's speed (GetTickCount).
int64_t ticks();
// The local date and time, or where a stopped clock stands (GetLocalTime).
SYSTEMTIME localNow();

}  // namespace qv::platform::clock
