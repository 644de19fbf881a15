// Every formatter object and buffer lives in zero-filled, locked blocks of the
// Windows global heap; several classes rely on fields their constructors leave
// alone starting at zero. These helpers are the one way in and out.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace qv::formatter {

// A zero-filled block of at least one byte, locked; null when the heap refuses.
void* globalAllocate(size_t bytes) noexcept;
// Unlocks and frees a block from globalAllocate; null is ignored.
void globalRelease(void* block) noexcept;

template <class T>
T* globalAllocateArray(size_t count) noexcept {
  static_assert(std::is_trivially_default_constructible_v<T>, "use globalNewArray");
  return static_cast<T*>(globalAllocate(sizeof(T) * count));
}

// Constructs T over zeroed global memory; null when the heap refuses.
template <class T, class... Args>
T* globalNew(Args&&... args) noexcept {
  void* block = globalAllocate(sizeof(T));
  if (!block) return nullptr;
  return ::new (block) T(std::forward<Args>(args)...);
}

// Destroys an object made by globalNew (a base pointer to a derived object is fine).
template <class T>
void globalDelete(T* object) noexcept {
  if (!object) return;
  void* block = object;
  if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);
  object->~T();
  globalRelease(block);
}

template <class T>
T* globalNewArray(size_t count) noexcept {
  void* block = globalAllocate(sizeof(T) * count);
  if (!block) return nullptr;
  T* items = static_cast<T*>(block);
  for (size_t i = 0; i < count; ++i) ::new (items + i) T();
  return items;
}

template <class T>
void globalDeleteArray(T* items, size_t count) noexcept {
  if (!items) return;
  for (size_t i = count; i > 0; --i) items[i - 1].~T();
  globalRelease(items);
}

}  // namespace qv::formatter
