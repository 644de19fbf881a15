// The commands both protocol-B writers send alike, straight to the output
// function (there is no command buffer in protocol B).
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatter/dvdatarec.h"

namespace qv::formatter::protocol_b {

struct Output {
  DV_OUTPUT_FN fn = nullptr;
  void* context = nullptr;

  void bytes(const uint8_t* data, size_t n) const;
  // 1B 2A 07 command [data]; data of at most 10 bytes.
  void control(uint8_t command, const uint8_t* data = nullptr, size_t n = 0) const;
  // Paper advance continuations: 0xFFFF rows each while more than 0xFFFF
  // remain, then one with the remainder (which may be 0).
  void continuations(uint32_t rows) const;
};

}  // namespace qv::formatter::protocol_b
