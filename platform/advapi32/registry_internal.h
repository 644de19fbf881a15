// What the registry's ANSI calls share with registry.cpp: the rows behind
// the predefined roots and the row and rights behind an open handle.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/registry.h"

namespace qv::platform::registry {

// The row of a predefined root other than HKEY_LOCAL_MACHINE (made on first
// use); nothing for any other handle.
std::optional<int64_t> predefinedRootRow(HKEY key);

struct HandleInfo {
  int64_t row;
  REGSAM access;
};
// A root or an open handle; nothing for a handle that is not open.
std::optional<HandleInfo> handleInfo(HKEY key);

}  // namespace qv::platform::registry
