// The Windows global heap, with a test hook that fails the k-th allocation
// and byte accounting, so tests can show failure paths free what they took.
#pragma once

#include "platform/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID pointer);
HGLOBAL GlobalFree(HGLOBAL mem);  // NULL on success, the handle on failure
SIZE_T GlobalSize(HGLOBAL mem);

namespace qv::platform::heap {

// Fail the allocation that is the k-th from now (1 = the next); 0 disarms.
void failAllocation(unsigned k);
// Bytes and blocks currently allocated from the global heap by this process.
SIZE_T bytesInUse();
SIZE_T blocksInUse();
// Largest bytesInUse() since the last resetPeak().
SIZE_T peakBytes();
void resetPeak();

}  // namespace qv::platform::heap
