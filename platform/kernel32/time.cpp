// The time calls, on the machine's one clock.
#include "platform/machine/clock.h"

#include <thread>

namespace qclock = qv::platform::clock;

// A stopped clock moves by the sleep at once, so waits of minutes take no time.
void Sleep(DWORD milliseconds) {
  if (qclock::advance(milliseconds)) return;
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  const qclock::Timeout end(milliseconds);
  while (!end.expired()) std::this_thread::sleep_for(end.slice());
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<uint64_t>(qclock::ticks())); }

void GetLocalTime(SYSTEMTIME* time) {
  if (time) *time = qclock::localNow();
}
