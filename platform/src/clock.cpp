// The clock behind Sleep, GetTickCount and GetLocalTime.
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using Ms = std::chrono::milliseconds;

struct Clock {
  std::mutex mutex;
  bool stopped = false;
  int64_t stoppedTicks = 0;   // ms since start while stopped
  int64_t stoppedLocal = 0;   // ms since 1970 of the local wall time while stopped
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& theClock() {
  static Clock c;
  return c;
}

int64_t realTicks(const Clock& c) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - c.start).count();
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

SYSTEMTIME fromLocalMs(int64_t ms) {
  const int64_t days = (ms >= 0 ? ms : ms - 86399999) / 86400000;
  const int64_t inDay = ms - days * 86400000;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.wHour = static_cast<WORD>(inDay / 3600000);
  t.wMinute = static_cast<WORD>(inDay / 60000 % 60);
  t.wSecond = static_cast<WORD>(inDay / 1000 % 60);
  t.wMilliseconds = static_cast<WORD>(inDay % 1000);
  return t;
}

}  // namespace

DWORD GetTickCount() {
  Clock& c = theClock();
  std::lock_guard lock(c.mutex);
  return static_cast<DWORD>(c.stopped ? c.stoppedTicks : realTicks(c));
}

void Sleep(DWORD milliseconds) {
  {
    Clock& c = theClock();
    std::lock_guard lock(c.mutex);
    if (c.stopped) {
      c.stoppedTicks += milliseconds;
      c.stoppedLocal += milliseconds;
      return;
    }
  }
  std::this_thread::sleep_for(Ms(milliseconds));
}

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  Clock& c = theClock();
  {
    std::lock_guard lock(c.mutex);
    if (c.stopped) {
      *time = fromLocalMs(c.stoppedLocal);
      return;
    }
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const int64_t ms = std::chrono::duration_cast<Ms>(now.time_since_epoch()).count() % 1000;
  *time = fromLocalMs(daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                    static_cast<unsigned>(local.tm_mday)) * 86400000 +
                      (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + ms);
}

namespace qv::platform::clock {

void stopClockAt(const SYSTEMTIME& localNow) {
  Clock& c = theClock();
  std::lock_guard lock(c.mutex);
  if (!c.stopped) c.stoppedTicks = realTicks(c);
  c.stopped = true;
  c.stoppedLocal = daysFromCivil(localNow.wYear, localNow.wMonth, localNow.wDay) * 86400000 +
                   (localNow.wHour * 3600 + localNow.wMinute * 60 + localNow.wSecond) * 1000LL +
                   localNow.wMilliseconds;
}

void runClock() {
  Clock& c = theClock();
  std::lock_guard lock(c.mutex);
  c.stopped = false;
}

void advance(DWORD milliseconds) {
  Clock& c = theClock();
  std::lock_guard lock(c.mutex);
  if (!c.stopped) return;
  c.stoppedTicks += milliseconds;
  c.stoppedLocal += milliseconds;
}

}  // namespace qv::platform::clock
