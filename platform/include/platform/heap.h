// The Windows global heap, with a test hook that fails the k-th allocation
// and byte accounting, so tests can show failure paths free what they took.
#pragma once

#include "platform/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GMEM_MOVEABLE gives a handle that is not the memory (GlobalLock gives the
// memory); GMEM_FIXED gives the memory as its handle. A request for 0 bytes
// gets a block of its own whose size is 0. Failure: NULL, ERROR_NOT_ENOUGH_MEMORY.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Each lock of a moveable block counts; fixed blocks are not counted.
// A handle that is not a live block: NULL (FALSE, 0), ERROR_INVALID_HANDLE.
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while still locked; FALSE with ERROR_SUCCESS when the last lock goes,
// ERROR_NOT_LOCKED when there was none.
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID pointer);
HGLOBAL GlobalFree(HGLOBAL mem);  // NULL on success (also for NULL), the handle on failure
SIZE_T GlobalSize(HGLOBAL mem);

// Frees a block the platform handed out to be freed this way (a security
// descriptor). NULL on success (also for NULL); the handle, with
// ERROR_INVALID_HANDLE, for anything else.
HLOCAL LocalFree(HLOCAL mem);
