// Threads. WaitForSingleObject (sync.h) waits for them too: a thread is
// signalled once it has returned; every time-out runs on the clock (clock.h).
#pragma once

#include "platform/security.h"
#include "platform/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Starts `start(parameter)` on a new thread; the handle may be closed at any
// time without stopping it. NULL with ERROR_INVALID_PARAMETER for a null
// routine or CREATE_SUSPENDED (not offered), ERROR_NOT_ENOUGH_MEMORY when
// no thread can be started. Stack size and security are accepted and not used.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
// STILL_ACTIVE while it runs, then the value its routine returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
