// A sped-up clock runs at real speed while a peer it watches works, so that
// a loaded machine cannot make a peer's answer late on it.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/machine/clock.h"
#include "platform/machine/peer_wait.h"
#include "platform/sync.h"

namespace qv::platform::clock {
namespace {

using namespace std::chrono_literals;

constexpr double kSpeed = 1000;

[[noreturn]] void spin() {
  std::atomic<unsigned long> n{0};
  for (;;) n.fetch_add(1, std::memory_order_relaxed);
}

// A child process that spins (always runnable) or sleeps (never), stopped
// by its id at the end.
class Peer {
 public:
  explicit Peer(bool spins) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (spins) spin();
      for (;;) ::pause();
    }
  }
  ~Peer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A process whose threads all sleep is idle once it has reached its sleep.
bool settlesIdle(pid_t pid) {
  const auto limit = RealClock::now() + 60s;
  while (RealClock::now() < limit) {
    if (!processBusy(pid)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class PeerClockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(setSpeed(kSpeed)); }
  // Back to real speed, which forgets the peers.
  void TearDown() override { setSpeed(1); }

  struct Span {
    double clockMs;
    double realAtMostMs;   // real time between the clock's readings, at most...
    double realAtLeastMs;  // ...and at least, however the thread was held up
  };
  // The clock across a sleep of `real`.
  static Span across(std::chrono::milliseconds real) {
    const auto outerStart = RealClock::now();
    const int64_t t0 = ticks();
    const auto innerStart = RealClock::now();
    std::this_thread::sleep_for(real);
    const auto innerEnd = RealClock::now();
    const int64_t t1 = ticks();
    const auto outerEnd = RealClock::now();
    auto ms = [](RealClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return {static_cast<double>(t1 - t0), ms(outerEnd - outerStart), ms(innerEnd - innerStart)};
  }
};

TEST_F(PeerClockTest, RunsAtRealSpeedWhileAWatchedPeerWorks) {
  Peer spinner(true);
  ASSERT_GT(spinner.pid(), 0);
  ASSERT_TRUE(processBusy(spinner.pid()));
  watchPeer(spinner.pid());
  ticks();  // the first look at the peer
  const Span s = across(30ms);
  // Each reading adds at most its step before the peer is seen again.
  EXPECT_LE(s.clockMs, s.realAtMostMs + 2) << "the clock ran ahead of a working peer";
  // A sleep still lasts its time on the clock.
  const int64_t before = ticks();
  Sleep(20);
  EXPECT_GE(ticks() - before, 19);
}

TEST_F(PeerClockTest, RunsFastWhileWatchedPeersSleepAndForAProcessWithoutPeers) {
  Peer sleeper(false);
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_TRUE(settlesIdle(sleeper.pid()));
  watchPeer(sleeper.pid());
  const Span s = across(20ms);
  EXPECT_GE(s.clockMs, s.realAtLeastMs * kSpeed - 1);
}

// A gone peer is no longer waited on; a pid that never was is not watched.
TEST_F(PeerClockTest, AGonePeerHoldsNothing) {
  pid_t gone = 0;
  {
    Peer spinner(true);
    gone = spinner.pid();
  }
  EXPECT_FALSE(processBusy(gone));
  EXPECT_FALSE(processBusy(0));
  watchPeer(gone);
  watchPeer(-1);
  const Span s = across(20ms);
  EXPECT_GE(s.clockMs, s.realAtLeastMs * kSpeed - 1);
}

// A wait on a socket whose peer works goes on past its sped-up time, up to
// the real time it stands for; one on a sleeping peer ends at its time.
TEST_F(PeerClockTest, APeerWaitGoesOnOnlyWhileThePeerWorks) {
  const std::string path = (std::filesystem::temp_directory_path() / ("qv-peer-" + std::to_string(::getpid()))).string();
  for (const bool spins : {true, false}) {
    SCOPED_TRACE(spins ? "working peer" : "sleeping peer");
    ::unlink(path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
      if (spins) spin();
      for (;;) ::pause();
    }
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(socketPeer(fd), child);
    if (!spins) {
      ASSERT_TRUE(settlesIdle(child));
    }
    // 10 ms at this speed, 10 s at real speed: a loaded machine cannot run
    // the bound out under the steps looked at.
    PeerWait wait(10000, fd);
    constexpr int kStepsLookedAt = 4;
    int steps = 0;
    while (steps < kStepsLookedAt && wait.goesOn()) {
      std::this_thread::sleep_until(wait.due());
      ++steps;
    }
    if (spins) {
      EXPECT_EQ(steps, kStepsLookedAt) << "the wait ended while the peer worked";
    } else {
      EXPECT_LE(steps, 1) << "the wait went on for a sleeping peer";
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(fd);
    ::close(listener);
  }
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace qv::platform::clock
