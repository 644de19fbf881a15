// Named mutexes over lock files, and interlocked counters.
#include "platform/sync.h"

#include "platform/lasterror.h"

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
DWORD WaitForSingleObject(HANDLE, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}
BOOL ReleaseMutex(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
