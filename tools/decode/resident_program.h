// The resident-program block that follows the start-of-document unit of the
// protocol-A printers (layout in protocol_a_units.h): both protocol-A readers
// check it the same way and step over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stream_window.h"

namespace qv::decode {

struct ProgramCheck {
  size_t bytes = 0;    // the block's length when it is sound
  size_t faultAt = 0;  // stream offset of the fault otherwise
  std::string fault;   // empty when sound
};

// Checks the block at `at` of the stream: its escape, the model letters of
// the formatter that carries it, a body that fits the stream and its sum.
ProgramCheck checkResidentProgram(StreamWindow& stream, size_t at, std::string_view letters);

}  // namespace qv::decode
