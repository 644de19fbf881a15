// Waiting and locking: named mutexes shared between processes, and the
// interlocked counters.
//
// A named mutex is a lock file in the machine's run/ folder held with
// flock(), so separate processes of the same machine exclude each other and
// a lock held by a process that dies is freed by the system (the next owner
// then gets WAIT_ABANDONED). As on Windows the mutex is owned by a thread and
// may be taken again by its owner; each wait that succeeds needs its
// ReleaseMutex. Names are compared exactly (with case); "Global\" and
// "Local\" prefixes name the same machine-wide mutex.
#pragma once

#include "platform/security.h"
#include "platform/types.h"

// Waits on the machine's clock (machine/clock.h): a stopped clock moves on
// by the sleep at once.
void Sleep(DWORD milliseconds);

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr ACCESS_MASK MUTEX_MODIFY_STATE = 0x0001;
constexpr ACCESS_MASK MUTEX_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Creates or opens the named mutex (a NULL name makes one for this process
// alone). When it existed already the handle is returned with last error
// ERROR_ALREADY_EXISTS (else ERROR_SUCCESS). With initialOwner the calling
// thread waits for it (without limit) before the call returns. Failure: NULL
// with ERROR_INVALID_NAME (a name longer than MAX_PATH) or the system's error.
// Security attributes are accepted and not enforced: the machine root is
// private to its user.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
// The same with a Latin-1 name.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
// Opens an existing named mutex; NULL with ERROR_FILE_NOT_FOUND when none exists.
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// A mutex handle (or a thread or event: threads.h). WAIT_OBJECT_0 when the calling thread owns it,
// WAIT_ABANDONED when it got it from a process that died holding it,
// WAIT_TIMEOUT after `milliseconds` (INFINITE: no limit), WAIT_FAILED with
// ERROR_INVALID_HANDLE.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// Events of this process; a named event is refused (NULL, ERROR_NOT_SUPPORTED).
// WaitForSingleObject waits while it is clear.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);

// Atomic, and return the new value.
LONG InterlockedIncrement(LONG volatile* addend);
LONG InterlockedDecrement(LONG volatile* addend);
