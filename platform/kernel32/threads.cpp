// Threads and events over the standard library, waited for on the clock.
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

// A flag with waiters: a thread's end, or an event.
struct Signal {
  std::mutex m;
  std::condition_variable changed;
  bool set = false;
  bool autoReset = false;

  DWORD wait(DWORD milliseconds) {
    std::unique_lock l(m);
    if (milliseconds == INFINITE) {
      changed.wait(l, [&] { return set; });
    } else if (!changed.wait_until(l, clock::deadlineAfter(milliseconds), [&] { return set; })) {
      return WAIT_TIMEOUT;
    }
    if (autoReset) set = false;
    return WAIT_OBJECT_0;
  }
  void raise() {
    std::lock_guard l(m);
    set = true;
    if (autoReset) changed.notify_one();
    else changed.notify_all();
  }
};

struct ThreadState {
  Signal finished;
  DWORD exitCode = STILL_ACTIVE;  // under finished.m
};

struct ThreadHandle : handles::Waitable {
  std::shared_ptr<ThreadState> state;
  DWORD wait(DWORD milliseconds) override { return state->finished.wait(milliseconds); }
};

struct EventHandle : handles::Waitable {
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  DWORD wait(DWORD milliseconds) override { return signal->wait(milliseconds); }
};

}  // namespace
}  // namespace qv::platform

using qv::platform::EventHandle;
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
