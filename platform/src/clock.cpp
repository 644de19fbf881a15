// The clock: real time scaled by one factor per process tree.
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace qv::platform::clock {
namespace {

struct State {
  std::mutex m;
  bool read = false;
  double factor = 1.0;
  // Clock milliseconds = offset + real milliseconds since boot × factor;
  // the offset keeps the count continuous when a test changes the factor.
  double offset = 0.0;
};

State& state() {
  static State s;
  return s;
}

double realMilliseconds() {
  return std::chrono::duration<double, std::milli>(RealClock::now().time_since_epoch()).count();
}

bool validFactor(double f) { return f > 0.0 && f <= kMaxSpeed; }

// Call with the state locked.
void readEnvironment(State& s) {
  if (s.read) return;
  s.read = true;
  const char* text = std::getenv("QV_CLOCK_SPEED");
  if (!text || !*text) return;
  char* end = nullptr;
  errno = 0;
  const double f = std::strtod(text, &end);
  if (errno == 0 && end && *end == '\0' && validFactor(f)) {
    s.factor = f;
    return;
  }
  std::fprintf(stderr, "QV_CLOCK_SPEED=\"%s\" is not a factor in (0, %g]; the clock runs at real speed\n", text,
               kMaxSpeed);
}

double nowMilliseconds() {
  State& s = state();
  std::lock_guard lock(s.m);
  readEnvironment(s);
  return s.offset + realMilliseconds() * s.factor;
}

}  // namespace

double speed() {
  State& s = state();
  std::lock_guard lock(s.m);
  readEnvironment(s);
  return s.factor;
}

bool setSpeed(double factor) {
  if (!validFactor(factor)) return false;
  State& s = state();
  std::lock_guard lock(s.m);
  readEnvironment(s);
  const double real = realMilliseconds();
  const double now = s.offset + real * s.factor;
  s.factor = factor;
  s.offset = now - real * factor;
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", factor);
  ::setenv("QV_CLOCK_SPEED", text, 1);
  return true;
}

RealClock::duration realDuration(DWORD milliseconds) {
  const double real = static_cast<double>(milliseconds) / speed();
  return std::chrono::duration_cast<RealClock::duration>(std::chrono::duration<double, std::milli>(real));
}

RealClock::time_point deadlineAfter(DWORD milliseconds) { return RealClock::now() + realDuration(milliseconds); }

}  // namespace qv::platform::clock

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_until(qv::platform::clock::deadlineAfter(milliseconds));
}

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<uint64_t>(qv::platform::clock::nowMilliseconds())); }

ULONG_PTR GetTickCount64() { return static_cast<ULONG_PTR>(qv::platform::clock::nowMilliseconds()); }
