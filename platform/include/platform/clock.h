// The one clock of sleeps, tick counts and the local time. A test may stop
// it: time then moves only when someone sleeps (or the test advances it),
// so waits that span minutes on Windows take no time in a test.
#pragma once

#include "platform/spooler.h"  // SYSTEMTIME
#include "platform/types.h"

// Milliseconds since the process started (wraps after 49.7 days, as on Windows).
DWORD GetTickCount();
// Waits on the clock; a stopped clock just moves on by `milliseconds`.
void Sleep(DWORD milliseconds);
// The local date and time, with the day of the week (0 Sunday).
void GetLocalTime(SYSTEMTIME* time);

namespace qv::platform::clock {

// Stops the clock at `localNow` (its day of the week is worked out here);
// tick counts go on from where they were. Undone by runClock().
void stopClockAt(const SYSTEMTIME& localNow);
// Back to the real clock.
void runClock();
// Moves a stopped clock on; no effect on the real one.
void advance(DWORD milliseconds);

}  // namespace qv::platform::clock
