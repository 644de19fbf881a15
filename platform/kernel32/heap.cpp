// The global heap. Moveable blocks get a handle of their own, distinct from
// their memory, as on Windows; fixed blocks are their own handle. Every live
// block is in a table, so a stale or foreign handle is refused, not followed.
#include "platform/heap.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kernel32/local_heap.h"
#include "platform/lasterror.h"
#include "machine/test_hooks.h"

namespace {

// The handle of a moveable block is the address of its record.
struct Block {
  void* memory = nullptr;
  SIZE_T size = 0;
  bool moveable = false;
  unsigned locks = 0;
};

struct Heap {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, Block*> byHandle;
  std::unordered_map<const void*, HGLOBAL> byPointer;
  unsigned failCountdown = 0;
  SIZE_T bytes = 0;
  SIZE_T blocks = 0;
  SIZE_T peak = 0;
};

Heap& heapState() {
  static Heap h;
  return h;
}

// Call with the heap locked.
Block* blockOf(HGLOBAL mem) {
  auto it = heapState().byHandle.find(mem);
  return it == heapState().byHandle.end() ? nullptr : it->second;
}

// Call with the heap locked.
bool injectedFailure() {
  Heap& h = heapState();
  if (h.failCountdown == 0) return false;
  return --h.failCountdown == 0;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  {
    std::lock_guard lock(heapState().mutex);
    if (injectedFailure()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // A block of 0 bytes still has an address of its own.
  const SIZE_T real = bytes == 0 ? 1 : bytes;
  void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(1, real) : std::malloc(real);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* block = new (std::nothrow) Block{memory, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
  if (!block) {
    std::free(memory);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL handle = block->moveable ? static_cast<HGLOBAL>(block) : memory;

  std::lock_guard lock(heapState().mutex);
  Heap& h = heapState();
  h.byHandle[handle] = block;
  h.byPointer[memory] = handle;
  h.bytes += bytes;
  h.blocks += 1;
  if (h.bytes > h.peak) h.peak = h.bytes;
  return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard lock(heapState().mutex);
  Block* b = blockOf(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable) ++b->locks;
  return b->memory;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard lock(heapState().mutex);
  Block* b = blockOf(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalHandle(LPCVOID pointer) {
  std::lock_guard lock(heapState().mutex);
  auto it = heapState().byPointer.find(pointer);
  if (it == heapState().byPointer.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  Block* b = nullptr;
  {
    std::lock_guard lock(heapState().mutex);
    Heap& h = heapState();
    b = blockOf(mem);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    h.byHandle.erase(mem);
    h.byPointer.erase(b->memory);
    h.bytes -= b->size;
    h.blocks -= 1;
  }
  std::free(b->memory);
  delete b;
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard lock(heapState().mutex);
  Block* b = blockOf(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

namespace qv::platform::heap {
namespace {

void failAllocation(unsigned k) {
  std::lock_guard lock(::heapState().mutex);
  ::heapState().failCountdown = k;
}

SIZE_T bytesInUse() {
  std::lock_guard lock(::heapState().mutex);
  return ::heapState().bytes;
}

SIZE_T blocksInUse() {
  std::lock_guard lock(::heapState().mutex);
  return ::heapState().blocks;
}

SIZE_T peakBytes() {
  std::lock_guard lock(::heapState().mutex);
  return ::heapState().peak;
}

void resetPeak() {
  std::lock_guard lock(::heapState().mutex);
  ::heapState().peak = ::heapState().bytes;
}

[[maybe_unused]] const bool hooked = [] {
  hooks::TestHooks& h = hooks::testHooks();
  h.failAllocation = &failAllocation;
  h.heapBytesInUse = &bytesInUse;
  h.heapBlocksInUse = &blocksInUse;
  h.heapPeakBytes = &peakBytes;
  h.heapResetPeak = &resetPeak;
  return true;
}();

}  // namespace
}  // namespace qv::platform::heap

namespace {

struct LocalBlocks {
  std::mutex mutex;
  std::unordered_map<void*, size_t> live;
};

LocalBlocks& localBlocks() {
  static LocalBlocks b;
  return b;
}

}  // namespace

void* qv::platform::localAlloc(size_t bytes) {
  void* p = std::calloc(1, bytes ? bytes : 1);
  if (!p) return nullptr;
  std::lock_guard lock(localBlocks().mutex);
  try {
    localBlocks().live.emplace(p, bytes);
  } catch (const std::bad_alloc&) {
    std::free(p);
    return nullptr;
  }
  return p;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return GlobalSize(mem); }

HLOCAL LocalFree(HLOCAL mem) {
  if (!mem) return nullptr;
  {
    std::lock_guard lock(localBlocks().mutex);
    if (localBlocks().live.erase(mem) != 0) {
      std::free(mem);
      return nullptr;
    }
  }
  return GlobalFree(mem);
}
