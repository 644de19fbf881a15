// What the maintenance and alignment tests read back from a printer: its
// queue as the spooler keeps it, stored values, and the command bytes a job
// or the printer's record holds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace qv::ui::testing {

using Bytes = std::vector<uint8_t>;

struct QueuedJob {
  DWORD id = 0;
  std::u16string document;
  DWORD priority = 0;
  DWORD position = 0;
  SHORT copies = 0;
  Bytes bytes;  // its spool file; 0xEE when it has none
};

// The printer's jobs in queue order.
std::vector<QueuedJob> queuedJobs(const char16_t* printer);

// A value of the printer's store: binary (AlignNeed, AlignUpdated) or a
// number (UseDefaultValues); 99 when there is none.
DWORD storedValue(const char16_t* printer, std::u16string_view name);

// The start packets and the end packet around a RAW maintenance job.
inline const Bytes kHead = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01, 0xA5,
                            0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
inline const Bytes kTail = {0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};

Bytes cat(std::initializer_list<Bytes> parts);
size_t occurrences(const Bytes& hay, const Bytes& needle);

}  // namespace qv::ui::testing
