// Icons and cursors: the system's shapes, and pictures from a module's
// resources whose (0, 0) pixel colour is see-through.
#pragma once

#include <memory>

#include "gdi32/gdi_objects.h"
#include "platform/cursor.h"

struct QvCursor {
  LPCWSTR systemName = nullptr;  // the system's shapes
  std::shared_ptr<qv::platform::gdi::Surface> picture;
  uint32_t key = 0;  // see-through pixel value
};

namespace qv::platform::icons {

// The icon or cursor behind a handle, or null for a handle that is none.
const QvCursor* iconOf(HANDLE handle);

}  // namespace qv::platform::icons
