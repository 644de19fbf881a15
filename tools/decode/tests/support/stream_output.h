// An output callback that keeps the whole command stream for decoding.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace qv::decode::testing {

// Appends every write to the std::vector<uint8_t> at `context`.
inline DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace qv::decode::testing
