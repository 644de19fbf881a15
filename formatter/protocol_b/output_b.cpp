#include "protocol_b/output_b.h"

#include <algorithm>
#include <cstring>

#include "protocol_b/protocol_b.h"

namespace qv::formatter::protocol_b {

void Output::bytes(const uint8_t* data, size_t n) const {
  if (fn && n) fn(context, data, static_cast<DWORD>(n));
}

void Output::control(uint8_t command, const uint8_t* data, size_t n) const {
  uint8_t c[kControlBytes + 10] = {kLead[0], kLead[1], kControl, command};
  n = std::min<size_t>(n, 10);
  if (n) std::memcpy(c + kControlBytes, data, n);
  bytes(c, kControlBytes + n);
}

void Output::continuations(uint32_t rows) const {
  for (;;) {
    const uint32_t n = std::min<uint32_t>(rows, kMaxAdvanceField);
    const uint8_t c[kContinuationBytes] = {kLead[0], kLead[1], kAdvanceContinuation, static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n)};
    bytes(c, sizeof c);
    if (rows <= kMaxAdvanceField) return;
    rows -= n;
  }
}

}  // namespace qv::formatter::protocol_b
