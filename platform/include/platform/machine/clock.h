// The one clock of the machine: Sleep, GetTickCount, GetLocalTime and every time-out of
// the platform (waits for mutexes, pipes, windows and dialogs) run on it.
//
// It runs at real speed, or faster by the factor QV_CLOCK_SPEED (a decimal
// number, e.g. "20") so that a test's waits of seconds pass in milliseconds.
// Child processes inherit the variable, so every process of a test runs at
// one speed; GetTickCount counts from the system's boot at that speed, so
// processes at one speed agree on it.
//
// A test may also stop it: time then moves only when someone sleeps or the
// test advances it, so waits that span minutes on Windows take no time.
// Waits with a time-out (threads, mutexes, pipes, dialogs) keep running at
// the clock's speed while it is stopped.
#pragma once

#include <chrono>

#include "platform/sync.h"         // Sleep
#include "platform/system_info.h"  // GetTickCount, GetLocalTime
#include "platform/types.h"

namespace qv::platform::clock {

using RealClock = std::chrono::steady_clock;

inline constexpr double kMaxSpeed = 10000.0;

// The factor in force: QV_CLOCK_SPEED when it is a number in (0, kMaxSpeed],
// else 1.
double speed();
// Sets the factor for this process and its future children (tests). Values
// outside (0, kMaxSpeed] are refused (false). GetTickCount runs on without a jump.
bool setSpeed(double factor);

// The real time that `milliseconds` of the clock take.
RealClock::duration realDuration(DWORD milliseconds);
// The real deadline `milliseconds` of the clock from now.
RealClock::time_point deadlineAfter(DWORD milliseconds);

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
