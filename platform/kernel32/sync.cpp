// Named mutexes over lock files in run/, events of this process, and
// interlocked counters.
//
// Each named mutex has two files: "<name>.lock", held with an exclusive
// flock() by the owning process (its first byte is 1 while owned, so the
// next owner can tell that a holder died), and "<name>.ref", on which every
// process with a handle holds a shared flock() so that "exists" means "some
// process has it open", as on Windows. Within a process all handles of a
// name share one state, which keeps the owning thread and its count.
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "machine/handle_table.h"
#include "platform/machine/clock.h"
#include "machine/machine.h"
#include "platform/lasterror.h"
#include "machine/run_folder.h"
#include "kernel32/waitable.h"
#include "machine/wide_text.h"

namespace qv::platform {
namespace {

constexpr size_t kMaxPathBytes = 4096;
constexpr auto kPollStep = std::chrono::milliseconds(2);
constexpr char kOwned = 1, kFree = 0;

// One per named mutex per process (and one per unnamed mutex).
struct MutexState {
  std::string key;  // in the process map; empty for an unnamed mutex
  int lockFd = -1;
  int refFd = -1;
  std::mutex m;
  std::condition_variable freed;
  std::thread::id owner;
  bool claimed = false;  // a thread of this process owns it or is taking the file lock
  unsigned count = 0;

  ~MutexState() {
    if (lockFd >= 0) ::close(lockFd);
    if (refFd >= 0) ::close(refFd);
  }
};

struct MutexMap {
  std::mutex m;
  std::map<std::string, std::weak_ptr<MutexState>> byKey;
};

MutexMap& mutexMap() {
  static MutexMap map;
  return map;
}

struct MutexHandle : handles::Object {
  std::shared_ptr<MutexState> state;
};

std::u16string_view machineWideName(std::u16string_view name) {
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")})
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  return name;
}

// True when no other process holds the name open: our shared lock converts
// to an exclusive one only when we are alone. The conversion may drop the
// shared lock before it fails, so it is taken again either way; callers ask
// one at a time (the name's guard), or two asking at once could each drop
// theirs and see the other gone.
bool aloneOnRef(int refFd) {
  const bool alone = ::flock(refFd, LOCK_EX | LOCK_NB) == 0;
  while (::flock(refFd, LOCK_SH) != 0 && errno == EINTR) {
  }
  return alone;
}

// The name's guard, held while a process opens the name.
struct NameGuard {
  int fd = -1;
  explicit NameGuard(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      fd = -1;
      return;
    }
  }
  ~NameGuard() {
    if (fd >= 0) ::close(fd);
  }
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
};

enum class OpenMode { create, openExisting };

// Finds or makes this process's state for a name; sets *existed.
std::shared_ptr<MutexState> stateFor(std::u16string_view name, OpenMode mode, bool* existed, DWORD* error) {
  auto dir = run::folder();
  if (!dir) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  const std::u16string_view wideName = machineWideName(name);
  const std::string lockPath = run::path(*dir, "mutex-", wideName, ".lock", kMaxPathBytes);
  const std::string refPath = run::path(*dir, "mutex-", wideName, ".ref", kMaxPathBytes);
  std::lock_guard lock(mutexMap().m);
  if (auto s = mutexMap().byKey[lockPath].lock()) {
    *existed = true;
    return s;
  }
  const NameGuard guard(run::path(*dir, "mutex-", wideName, ".guard", kMaxPathBytes));
  if (guard.fd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  auto s = std::make_shared<MutexState>();
  s->key = lockPath;
  const int flags = O_RDWR | O_CLOEXEC | (mode == OpenMode::create ? O_CREAT : 0);
  s->refFd = ::open(refPath.c_str(), flags, 0600);
  if (s->refFd < 0 || ::flock(s->refFd, LOCK_SH) != 0) {
    *error = (errno == ENOENT) ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return nullptr;
  }
  *existed = !aloneOnRef(s->refFd);
  if (mode == OpenMode::openExisting && !*existed) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  s->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (s->lockFd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  mutexMap().byKey[lockPath] = s;
  return s;
}

bool markLockFile(int fd, char state) { return ::pwrite(fd, &state, 1, 0) == 1; }

// Takes the file lock, polling until the deadline (none: block). Returns
// WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT.
DWORD takeFileLock(int fd, const clock::Timeout& end) {
  if (end.forever()) {
    while (::flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return WAIT_FAILED;
  } else {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return WAIT_FAILED;
      if (end.expired()) return WAIT_TIMEOUT;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollStep, end.slice()));
    }
  }
  char previous = kFree;
  const bool abandoned = ::pread(fd, &previous, 1, 0) == 1 && previous == kOwned;
  markLockFile(fd, kOwned);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD waitMutex(MutexState& s, DWORD milliseconds) {
  const auto me = std::this_thread::get_id();
  const clock::Timeout end(milliseconds);
  std::unique_lock lock(s.m);
  if (s.claimed && s.owner == me) {
    ++s.count;
    return WAIT_OBJECT_0;
  }
  while (s.claimed) {
    if (end.forever()) {
      s.freed.wait(lock);
      continue;
    }
    if (end.expired()) return WAIT_TIMEOUT;
    s.freed.wait_until(lock, end.sliceEnd());
  }
  s.claimed = true;
  s.owner = me;
  if (s.lockFd < 0) {
    s.count = 1;
    return WAIT_OBJECT_0;
  }
  lock.unlock();
  const DWORD r = takeFileLock(s.lockFd, end);
  lock.lock();
  if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
    s.count = 1;
    return r;
  }
  s.claimed = false;
  s.owner = {};
  s.freed.notify_one();
  return r;
}

}  // namespace
}  // namespace qv::platform

using qv::platform::MutexHandle;
using qv::platform::MutexState;

namespace {

HANDLE handleFor(std::shared_ptr<MutexState> state) {
  auto h = std::make_shared<MutexHandle>();
  h->state = std::move(state);
  HANDLE handle = qv::platform::handles::add(h);
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

std::optional<std::u16string> mutexName(LPCWSTR name) {
  const size_t n = qv::platform::wide::boundedLength(name, MAX_PATH);
  if (n > MAX_PATH) return std::nullopt;
  return std::u16string(name, n);
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  try {
    std::shared_ptr<MutexState> state;
    bool existed = false;
    if (!name) {
      state = std::make_shared<MutexState>();
    } else {
      auto n = mutexName(name);
      if (!n) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
      }
      DWORD error = ERROR_SUCCESS;
      state = qv::platform::stateFor(*n, qv::platform::OpenMode::create, &existed, &error);
      if (!state) {
        SetLastError(error);
        return nullptr;
      }
    }
    HANDLE h = handleFor(state);
    if (!h) return nullptr;
    // Only the creator takes initial ownership: opening another process's
    // mutex by name must not wait for it.
    if (initialOwner && !existed) qv::platform::waitMutex(*state, INFINITE);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  try {
    if (!name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto n = mutexName(name);
    if (!n) {
      SetLastError(ERROR_INVALID_NAME);
      return nullptr;
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto state = qv::platform::stateFor(*n, qv::platform::OpenMode::openExisting, &existed, &error);
    if (!state) {
      SetLastError(error);
      return nullptr;
    }
    return handleFor(state);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto h = qv::platform::handles::get<MutexHandle>(object);
  if (!h) {
    if (auto w = qv::platform::handles::get<qv::platform::handles::Waitable>(object)) return w->wait(milliseconds);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return qv::platform::waitMutex(*h->state, milliseconds);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto h = qv::platform::handles::get<MutexHandle>(mutex);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MutexState& s = *h->state;
  std::lock_guard lock(s.m);
  if (!s.claimed || s.owner != std::this_thread::get_id() || s.count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--s.count == 0) {
    if (s.lockFd >= 0) {
      qv::platform::markLockFile(s.lockFd, qv::platform::kFree);
      ::flock(s.lockFd, LOCK_UN);
    }
    s.claimed = false;
    s.owner = {};
    s.freed.notify_one();
  }
  return TRUE;
}

namespace qv::platform {
namespace {

struct EventHandle : handles::Waitable {
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  DWORD wait(DWORD milliseconds) override { return signal->wait(milliseconds); }
};

}  // namespace
}  // namespace qv::platform

using qv::platform::EventHandle;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  try {
    auto h = std::make_shared<EventHandle>();
    h->signal->autoReset = !manualReset;
    h->signal->set = initialState != FALSE;
    HANDLE handle = qv::platform::handles::add(h);
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    else SetLastError(ERROR_SUCCESS);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL SetEvent(HANDLE event) {
  auto h = qv::platform::handles::get<EventHandle>(event);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  h->signal->raise();
  return TRUE;
}

LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
  if (!name) return CreateMutexW(security, initialOwner, nullptr);
  const std::u16string wide = qv::platform::ansi::widen(name);
  return CreateMutexW(security, initialOwner, wide.c_str());
}
