// The one clock of the machine: Sleep, GetTickCount and every time-out of
// the platform (waits for mutexes, pipes, windows and dialogs) run on it.
//
// It runs at real speed, or faster by the factor QV_CLOCK_SPEED (a decimal
// number, e.g. "20") so that a test's waits of seconds pass in milliseconds.
// Child processes inherit the variable, so every process of a test runs at
// one speed; GetTickCount counts from the system's boot at that speed, so
// processes at one speed agree on it.
#pragma once

#include <chrono>

#include "platform/types.h"

void Sleep(DWORD milliseconds);
// Milliseconds of the clock, wrapping at 2^32 as on Windows.
DWORD GetTickCount();
ULONG_PTR GetTickCount64();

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

}  // namespace qv::platform::clock
