// The process's table of kernel-object handles. A handle value is never
// reused, so a handle closed twice is refused rather than reaching another
// object. Objects are shared: a call in progress keeps its object alive
// while another thread closes the handle.
#pragma once

#include <memory>

#include "platform/types.h"

namespace qv::platform::handles {

struct Object {
  virtual ~Object() = default;
  // The handle is being closed: wake any thread blocked on the object.
  virtual void closing() {}
};

// An object ReadFile and WriteFile work on (a file, either end of a pipe).
// Each returns false with the Windows error in *error.
struct Stream : Object {
  virtual bool read(void* buffer, DWORD toRead, DWORD* read, DWORD* error) = 0;
  virtual bool write(const void* buffer, DWORD toWrite, DWORD* written, DWORD* error) = 0;
};

// NULL when out of memory.
HANDLE add(std::shared_ptr<Object> object);
std::shared_ptr<Object> find(HANDLE handle);
template <class T>
std::shared_ptr<T> get(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(find(handle));
}
// Removes the handle and calls closing(); false when it was not open.
bool close(HANDLE handle);

}  // namespace qv::platform::handles
