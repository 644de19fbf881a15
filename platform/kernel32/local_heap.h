// Blocks the platform hands out for LocalFree (security descriptors).
#pragma once

#include <cstddef>

namespace qv::platform {

// NULL when out of memory; the block is zero-filled.
void* localAlloc(size_t bytes);

}  // namespace qv::platform
