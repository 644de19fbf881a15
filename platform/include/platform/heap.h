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

// The local heap is the global heap, as on 32-bit Windows: the same blocks,
// handles and rules under the Local names.
constexpr UINT LMEM_FIXED = GMEM_FIXED;
constexpr UINT LMEM_MOVEABLE = GMEM_MOVEABLE;
constexpr UINT LMEM_ZEROINIT = GMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
SIZE_T LocalSize(HLOCAL mem);
// Frees a LocalAlloc block, or one the platform handed out to be freed this
// way (a security descriptor). NULL on success (also for NULL); the handle,
// with ERROR_INVALID_HANDLE, for anything else.
HLOCAL LocalFree(HLOCAL mem);

// Private heaps: the framework hands a UI plug-in one to allocate its
// option items from, and frees everything in it at once when the sheet goes.

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// A heap of its own; NULL with ERROR_NOT_ENOUGH_MEMORY when none can be made.
// Sizes are not limits here: blocks come from the process's memory.
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
// Frees every block still in the heap. FALSE, ERROR_INVALID_HANDLE for a
// handle that is not a live heap.
BOOL HeapDestroy(HANDLE heap);
// Blocks are always zero-filled, with HEAP_ZERO_MEMORY or without: the
// framework's item heap promises zeroed records. NULL with
// ERROR_INVALID_HANDLE for a dead heap, ERROR_NOT_ENOUGH_MEMORY when full.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// FALSE, ERROR_INVALID_PARAMETER for a block that is not of this heap.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
// The block's size, or (SIZE_T)-1 for a block not of this heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);

namespace qv::platform::heaps {

// Blocks alive in a heap (tests check that a failure path freed its own).
SIZE_T blockCount(HANDLE heap);

}  // namespace qv::platform::heaps
