// The clock: real time scaled by one factor per process tree, shared by the
// processes of a machine when it runs fast; a test may stop a process's
// clock and move it by hand.
#include "platform/machine/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "machine/machine.h"
#include "machine/shared_clock.h"

namespace qv::platform::clock {
namespace {

// While the clock is held at real speed a waiter looks again this often,
// so that it sees the clock speed up again without sleeping on too long.
constexpr double kHeldSliceMs = 20.0;
// How often a waiter looks whether its peer still works.
constexpr auto kPeerLookInterval = std::chrono::milliseconds(10);
constexpr auto kForeverSlice = std::chrono::hours(1);

struct State {
  std::mutex m;
  bool read = false;
  double factor = 1.0;
  // Clock milliseconds = offset + real milliseconds since boot × factor;
  // the offset keeps the count continuous when a test changes the factor
  // or lets a stopped clock run again.
  double offset = 0.0;
  bool stopped = false;
  double stoppedTicks = 0.0;  // clock milliseconds while stopped
  int64_t stoppedLocal = 0;   // local wall time while stopped, ms since 1970
  // No count handed out is below one handed out before, whichever clock
  // (own or shared) gave it.
  double lastTicks = 0.0;
  const std::string* boundRoot = nullptr;
  SharedClock* shared = nullptr;
  // Clocks of machines left behind: a wait begun on one may still read it.
  std::vector<SharedClock*> retired;
};

// Never destroyed: threads still waiting at exit read it, and the clocks it
// holds stay reachable.
State& state() {
  static State& s = *new State;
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

// Call with the state locked.
double ownMilliseconds(State& s) {
  readEnvironment(s);
  return s.offset + realMilliseconds() * s.factor;
}

// The shared clock of the process's machine when the clock runs fast, bound
// again when the machine changes; null at real speed or when there is none.
// Call with the state locked.
SharedClock* sharedClock(State& s) {
  readEnvironment(s);
  if (s.factor == 1.0) return nullptr;
  const std::string* root = chosenMachineRoot();
  if (!root) {
    const char* named = std::getenv("QV_MACHINE");
    if (!named || !*named) return nullptr;
    root = &machineRoot();
  }
  if (root == s.boundRoot) return s.shared;
  if (!s.boundRoot || *root != *s.boundRoot) {
    if (s.shared) s.retired.push_back(s.shared);
    s.shared = SharedClock::open(*root, s.factor, std::max(ownMilliseconds(s), s.lastTicks));
  }
  s.boundRoot = root;
  return s.shared;
}

// Call with the state locked.
double runningMilliseconds(State& s) {
  SharedClock* shared = sharedClock(s);
  const double now = shared ? shared->read().ticks : ownMilliseconds(s);
  s.lastTicks = std::max(s.lastTicks, now);
  return s.lastTicks;
}

double nowMilliseconds() {
  State& s = state();
  std::lock_guard lock(s.m);
  return s.stopped ? s.stoppedTicks : runningMilliseconds(s);
}

RealClock::duration realMs(double milliseconds) {
  return std::chrono::duration_cast<RealClock::duration>(
      std::chrono::duration<double, std::milli>(std::max(milliseconds, 0.0)));
}

// A slice for poll(): rounded up, so that a wait never ends before its time.
int pollMillisecondsOf(RealClock::duration slice) {
  return static_cast<int>(std::min<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(slice).count(), INT32_MAX));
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
  const double now = runningMilliseconds(s);
  s.factor = factor;
  s.offset = now - realMilliseconds() * factor;
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", factor);
  ::setenv("QV_CLOCK_SPEED", text, 1);
  if (SharedClock* shared = sharedClock(s); shared && shared->read().factor != factor) shared->setFactor(factor);
  return true;
}

Timeout::Timeout(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    forever_ = true;
    return;
  }
  State& s = state();
  std::lock_guard lock(s.m);
  readEnvironment(s);
  if (!s.stopped) shared_ = sharedClock(s);
  if (shared_) {
    endTicks_ = shared_->read().ticks + milliseconds;
  } else {
    endReal_ = RealClock::now() + realMs(milliseconds / s.factor);
  }
}

bool Timeout::expired() const {
  if (forever_) return false;
  if (shared_) return shared_->read().ticks >= endTicks_;
  return RealClock::now() >= endReal_;
}

RealClock::duration Timeout::slice() const {
  if (forever_) return kForeverSlice;
  if (!shared_) return std::max(endReal_ - RealClock::now(), RealClock::duration::zero());
  const SharedClock::Reading r = shared_->read();
  double real = (endTicks_ - r.ticks) / r.rate;
  if (r.rate < r.factor) real = std::min(real, kHeldSliceMs);
  return realMs(real);
}

int Timeout::pollMilliseconds() const {
  return forever_ ? -1 : pollMillisecondsOf(slice());
}

PeerWait::PeerWait(pid_t peer) : peer_(peer) {
  if (peer <= 0) return;
  {
    State& s = state();
    std::lock_guard lock(s.m);
    if (!s.stopped) shared_ = sharedClock(s);
  }
  look();
}

PeerWait::~PeerWait() {
  if (holding_) shared_->hold(false);
}

void PeerWait::look() {
  if (!shared_) return;
  const bool works = processRunnable(peer_);
  if (works == holding_) return;
  shared_->hold(works);
  holding_ = works;
}

RealClock::duration PeerWait::slice(const Timeout& t) const {
  const RealClock::duration s = t.slice();
  return shared_ ? std::min<RealClock::duration>(s, kPeerLookInterval) : s;
}

int PeerWait::pollMilliseconds(const Timeout& t) const {
  return shared_ ? pollMillisecondsOf(slice(t)) : t.pollMilliseconds();
}

void stopClockAt(const SYSTEMTIME& localNow) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (!s.stopped) s.stoppedTicks = runningMilliseconds(s);
  s.stopped = true;
  s.stoppedLocal = daysFromCivil(localNow.wYear, localNow.wMonth, localNow.wDay) * 86400000 +
                   (localNow.wHour * 3600 + localNow.wMinute * 60 + localNow.wSecond) * 1000LL +
                   localNow.wMilliseconds;
}

void runClock() {
  State& s = state();
  std::lock_guard lock(s.m);
  if (!s.stopped) return;
  readEnvironment(s);
  s.offset = s.stoppedTicks - realMilliseconds() * s.factor;
  s.lastTicks = std::max(s.lastTicks, s.stoppedTicks);
  s.stopped = false;
}

bool advance(DWORD milliseconds) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (!s.stopped) return false;
  s.stoppedTicks += milliseconds;
  s.stoppedLocal += milliseconds;
  return true;
}

int64_t ticks() { return static_cast<int64_t>(nowMilliseconds()); }

SYSTEMTIME localNow() {
  {
    State& s = state();
    std::lock_guard lock(s.m);
    if (s.stopped) return fromLocalMs(s.stoppedLocal);
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fromLocalMs(daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday)) *
                         86400000 +
                     (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + ms);
}

}  // namespace qv::platform::clock
