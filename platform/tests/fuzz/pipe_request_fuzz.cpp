// A pipe server reads each connecting client's request before it knows who
// the client is. What decodes must encode to the same bytes; anything else
// is refused without reading past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "kernel32/pipe_wire.h"

namespace wire = qv::platform::pipewire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (size >= wire::kRequestHead) {
    if (auto n = wire::requestSize(data)) QV_FUZZ_CHECK(*n >= wire::kRequestHead);
  }
  if (auto r = wire::decodeRequest(bytes)) {
    QV_FUZZ_CHECK(r->name.size() <= wire::kMaxNameChars);
    QV_FUZZ_CHECK(wire::encode(*r) == bytes);
  }
  return 0;
}
