// Threads over the standard library, waited for on the clock.
#include "platform/threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "kernel32/waitable.h"

namespace qv::platform {
namespace {

struct ThreadState {
  Signal finished;
  DWORD exitCode = STILL_ACTIVE;  // under finished.m
};

struct ThreadHandle : handles::Waitable {
  std::shared_ptr<ThreadState> state;
  DWORD wait(DWORD milliseconds) override { return state->finished.wait(milliseconds); }
};

}  // namespace
}  // namespace qv::platform

using qv::platform::ThreadHandle;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto h = std::make_shared<ThreadHandle>();
    h->state = std::make_shared<qv::platform::ThreadState>();
    auto state = h->state;
    HANDLE handle = qv::platform::handles::add(h);
    if (!handle) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::mutex idLock;
    std::condition_variable idKnown;
    DWORD id = 0;
    std::thread t([state, start, parameter, &idLock, &idKnown, &id] {
      {
        std::lock_guard l(idLock);
        id = GetCurrentThreadId();
        idKnown.notify_one();
      }
      const DWORD code = start(parameter);
      {
        std::lock_guard l(state->finished.m);
        state->exitCode = code;
      }
      state->finished.raise();
    });
    {
      std::unique_lock l(idLock);
      idKnown.wait(l, [&] { return id != 0; });
    }
    t.detach();
    if (threadId) *threadId = id;
    return handle;
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto h = qv::platform::handles::get<ThreadHandle>(thread);
  if (!h || !exitCode) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard l(h->state->finished.m);
  *exitCode = h->state->exitCode;
  return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
