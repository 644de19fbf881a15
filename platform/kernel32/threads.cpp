// Threads over the standard library, waited for on the clock.
#include "platform/threads.h"

#include <dlfcn.h>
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

// One more load of the shared object that holds `code`, or null when it is
// the program's own. A thread keeps its routine's library so until the
// routine has returned: a host that frees the library while the thread
// runs its last lines would otherwise pull the code from under it.
void* pinLibraryOf(const void* code) {
  Dl_info info{};
  if (!dladdr(code, &info) || !info.dli_fname) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace
}  // namespace qv::platform

using qv::platform::ThreadHandle;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* pin = nullptr;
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
    pin = qv::platform::pinLibraryOf(reinterpret_cast<const void*>(start));
    std::thread t([state, start, parameter, pin, &idLock, &idKnown, &id] {
      {
        std::lock_guard l(idLock);
        id = GetCurrentThreadId();
        idKnown.notify_one();
      }
      const DWORD code = start(parameter);
      if (pin) dlclose(pin);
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
    if (pin) dlclose(pin);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  } catch (const std::bad_alloc&) {
    if (pin) dlclose(pin);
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
