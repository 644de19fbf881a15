// The machine's shared fast clock: one page mapped by every process, read
// under a sequence count, changed under the file's lock.
#include "machine/shared_clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace qv::platform::clock {
namespace {

constexpr uint32_t kMagic = 0x51564331;  // "QVC1"
constexpr size_t kHolderSlots = 64;
constexpr size_t kFileBytes = 4096;
constexpr int kReadSpins = 1000;
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// Processes agree on the instant: CLOCK_MONOTONIC is the system's.
int64_t realNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t bitsOf(double d) { return std::bit_cast<uint64_t>(d); }
double doubleOf(uint64_t b) { return std::bit_cast<double>(b); }

bool processGone(int32_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The process's own mutex: flock() does not keep apart threads sharing one descriptor.
std::mutex& changeMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct SharedClock::Layout {
  struct Holder {
    std::atomic<int32_t> pid;
    std::atomic<uint32_t> count;
  };
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> sequence;  // odd while a change is being written
  std::atomic<uint64_t> factorBits;
  std::atomic<int64_t> baseRealNs;
  std::atomic<uint64_t> baseTicksBits;
  std::atomic<uint32_t> holds;
  Holder holders[kHolderSlots];
};

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the shared clock's fields are read by other processes without a lock");
static_assert(sizeof(SharedClock::Layout) <= kFileBytes);

namespace {

struct Fields {
  double factor;
  int64_t baseRealNs;
  double baseTicks;
  uint32_t holds;
};

double ticksAt(const Fields& f, int64_t nowNs) {
  const double rate = f.holds ? 1.0 : f.factor;
  return f.baseTicks + static_cast<double>(nowNs - f.baseRealNs) / 1e6 * rate;
}

// Call with the writer's lock held.
void rebase(SharedClock::Layout& l) {
  const Fields f{doubleOf(l.factorBits.load()), l.baseRealNs.load(), doubleOf(l.baseTicksBits.load()),
                 l.holds.load()};
  const int64_t now = realNanoseconds();
  l.baseTicksBits.store(bitsOf(ticksAt(f, now)));
  l.baseRealNs.store(now);
}

void dropDeadHolders(SharedClock::Layout& l) {
  for (auto& h : l.holders) {
    const int32_t pid = h.pid.load();
    if (pid == 0 || !processGone(pid)) continue;
    l.holds.store(l.holds.load() - std::min(l.holds.load(), h.count.load()));
    h.count.store(0);
    h.pid.store(0);
  }
}

SharedClock::Layout::Holder* holderOf(SharedClock::Layout& l, int32_t pid, bool claim) {
  SharedClock::Layout::Holder* free = nullptr;
  for (auto& h : l.holders) {
    const int32_t p = h.pid.load();
    if (p == pid) return &h;
    if (p == 0 && !free) free = &h;
  }
  if (!claim) return nullptr;
  if (free) free->pid.store(pid);
  return free;
}

// Reads /proc/<pid>/task/<tid>/stat's state letter, which follows the
// command name's closing bracket.
bool taskRunnable(const std::string& statPath) {
  const int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* close = std::strrchr(text, ')');
  return close && close[1] == ' ' && close[2] == 'R';
}

}  // namespace

SharedClock* SharedClock::open(const std::string& root, double factor, double seedTicks) {
  const std::string dir = root + "/run";
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return nullptr;
  const std::string path = dir + "/clock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) return nullptr;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_size >= static_cast<off_t>(kFileBytes) || ::ftruncate(fd, kFileBytes) == 0))
    map = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  auto* layout = static_cast<Layout*>(map);
  if (layout->magic.load() != kMagic) {
    layout->sequence.store(0);
    layout->factorBits.store(bitsOf(factor));
    layout->baseRealNs.store(realNanoseconds());
    layout->baseTicksBits.store(bitsOf(seedTicks));
    layout->holds.store(0);
    for (auto& h : layout->holders) h.pid.store(0), h.count.store(0);
    layout->magic.store(kMagic);
  }
  ::flock(fd, LOCK_UN);
  auto* c = new SharedClock(fd, layout);
  if (c->read().factor != factor) c->setFactor(factor);
  return c;
}

template <typename Change>
void SharedClock::change(Change&& c) {
  std::lock_guard process(changeMutex());
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
  Layout& l = *layout_;
  // A writer that died mid-change left the count odd; its fields are rebased.
  uint32_t s = l.sequence.load();
  if (s & 1) ++s;
  l.sequence.store(s + 1);
  std::atomic_thread_fence(std::memory_order_release);
  rebase(l);
  c(l);
  l.sequence.store(s + 2, std::memory_order_release);
  ::flock(fd_, LOCK_UN);
}

SharedClock::Reading SharedClock::read() const {
  const Layout& l = *layout_;
  for (int spins = 0;; ++spins) {
    const uint32_t before = l.sequence.load(std::memory_order_acquire);
    if (before & 1) {
      // A writer that died would leave it odd for good: its lock is free
      // then, and the next change sets the count right.
      if (spins > kReadSpins) const_cast<SharedClock*>(this)->change([](Layout&) {});
      std::this_thread::yield();
      continue;
    }
    const Fields f{doubleOf(l.factorBits.load(std::memory_order_relaxed)),
                   l.baseRealNs.load(std::memory_order_relaxed),
                   doubleOf(l.baseTicksBits.load(std::memory_order_relaxed)),
                   l.holds.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if (l.sequence.load(std::memory_order_relaxed) != before) continue;
    return {ticksAt(f, realNanoseconds()), f.holds ? 1.0 : f.factor, f.factor};
  }
}

void SharedClock::setFactor(double factor) {
  change([&](Layout& l) { l.factorBits.store(bitsOf(factor)); });
}

void SharedClock::hold(bool more) {
  change([&](Layout& l) {
    dropDeadHolders(l);
    Layout::Holder* h = holderOf(l, static_cast<int32_t>(::getpid()), more);
    // Without a free slot the hold still counts; it is only not dropped should this process die.
    if (more) {
      if (h) h->count.store(h->count.load() + 1);
      l.holds.store(l.holds.load() + 1);
      return;
    }
    if (h && h->count.load()) {
      h->count.store(h->count.load() - 1);
      if (h->count.load() == 0) h->pid.store(0);
    }
    if (l.holds.load()) l.holds.store(l.holds.load() - 1);
  });
}

bool processRunnable(int pid) {
  if (pid <= 0) return false;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return false;
  const long self = ::syscall(SYS_gettid);
  bool runnable = false;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (pid == ::getpid() && std::strtol(e->d_name, nullptr, 10) == self) continue;
    if (taskRunnable(tasks + "/" + e->d_name + "/stat")) {
      runnable = true;
      break;
    }
  }
  ::closedir(dir);
  return runnable;
}

}  // namespace qv::platform::clock
