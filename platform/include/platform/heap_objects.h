// Private heaps: the framework hands a UI plug-in one to allocate its
// option items from, and frees everything in it at once when the sheet goes.
#pragma once

#include "platform/types.h"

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
