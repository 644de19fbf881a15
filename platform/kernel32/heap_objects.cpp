// Private heaps. Each heap records its blocks, so a foreign or freed block
// is refused and destroying the heap frees whatever its users left.
#include "platform/heap.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "platform/lasterror.h"

namespace {

struct PrivateHeap {
  std::unordered_map<void*, SIZE_T> blocks;
};

struct Heaps {
  std::mutex mutex;
  std::unordered_set<PrivateHeap*> live;
};

Heaps& heapTable() {
  static Heaps h;
  return h;
}

// Call with the table locked.
PrivateHeap* heapOf(HANDLE heap) {
  auto* h = static_cast<PrivateHeap*>(heap);
  return heapTable().live.count(h) != 0 ? h : nullptr;
}

}  // namespace

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) {
  auto* h = new (std::nothrow) PrivateHeap;
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(heapTable().mutex);
  heapTable().live.insert(h);
  return h;
}

BOOL HeapDestroy(HANDLE heap) {
  std::unique_ptr<PrivateHeap> owned;
  {
    std::lock_guard lock(heapTable().mutex);
    PrivateHeap* h = heapOf(heap);
    if (h == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    heapTable().live.erase(h);
    owned.reset(h);
  }
  for (auto& [memory, size] : owned->blocks) std::free(memory);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD, SIZE_T bytes) {
  std::lock_guard lock(heapTable().mutex);
  PrivateHeap* h = heapOf(heap);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A block of its own even for 0 bytes, so every success is a distinct pointer.
  void* memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (memory == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    h->blocks.emplace(memory, bytes);
  } catch (const std::bad_alloc&) {
    std::free(memory);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return memory;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID memory) {
  std::lock_guard lock(heapTable().mutex);
  PrivateHeap* h = heapOf(heap);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (memory == nullptr) return TRUE;
  auto it = h->blocks.find(memory);
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(it->first);
  h->blocks.erase(it);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID memory) {
  std::lock_guard lock(heapTable().mutex);
  PrivateHeap* h = heapOf(heap);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<SIZE_T>(-1);
  }
  auto it = h->blocks.find(const_cast<void*>(memory));
  if (it == h->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second;
}

namespace qv::platform::heaps {

SIZE_T blockCount(HANDLE heap) {
  std::lock_guard lock(::heapTable().mutex);
  PrivateHeap* h = heapOf(heap);
  return h == nullptr ? 0 : h->blocks.size();
}

}  // namespace qv::platform::heaps
