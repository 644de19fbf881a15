// Reading a record that only the callee can size, when another process may
// change it between the size asked and the copy.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "platform/lasterror.h"
#include "platform/port_monitor.h"  // JOB_INFO_1W
#include "platform/spooler.h"
#include "platform/types.h"

namespace qv::platform {

// A record that grows between the size query and the copy (the spooler sets
// a job's status text, a job is added) is asked for again with the new size;
// one still growing after this many reads is reported as a failure instead
// of being chased for ever.
inline constexpr int kSizedReadRounds = 4;

// Calls `fill(buffer, size, &needed)`, a call of the two-call pattern that
// fails with ERROR_INSUFFICIENT_BUFFER and sets `needed` when the buffer is
// short, with `block` as the buffer (NULL while it is empty), growing it to
// what the callee needs until the record fits. Size `block` to the record's
// fixed part beforehand and a success always holds one; left empty, the
// first call only asks the size, and an enumeration with nothing to list
// succeeds on it with `block` still empty. A vector's storage is aligned for
// any fundamental type, so records with pointers are read in place.
// True on success. False with the callee's own error when it fails otherwise
// (the record really is gone), ERROR_INSUFFICIENT_BUFFER when the record kept
// growing past the rounds or the callee asked for no more than it was given,
// ERROR_NOT_ENOUGH_MEMORY when the buffer cannot be had.
template <class Fill>
bool readSized(std::vector<BYTE>& block, Fill&& fill) {
  for (int grown = 0;; ++grown) {
    DWORD needed = 0;
    BYTE* buffer = block.empty() ? nullptr : block.data();
    if (fill(buffer, static_cast<DWORD>(block.size()), &needed)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    if (needed <= block.size() || grown == kSizedReadRounds) return false;
    try {
      block.assign(needed, 0);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
}

// A job's record at level 1 or 2 (JOB_INFO_1W, JOB_INFO_2W), read whole into
// `block`; false with the spooler's error when it cannot be.
inline bool readJobRecord(HANDLE printer, DWORD job, DWORD level, std::vector<BYTE>& block) {
  block.assign(level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W), 0);
  return readSized(block, [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetJobW(printer, job, level, buffer, size, needed) != 0;
  });
}

// The printer's PRINTER_INFO_2W, read whole into `block`; false with the
// spooler's error when it cannot be.
inline bool readPrinterRecord(HANDLE printer, std::vector<BYTE>& block) {
  block.assign(sizeof(PRINTER_INFO_2W), 0);
  return readSized(block, [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer, 2, buffer, size, needed) != 0;
  });
}

// Every job of the printer at level 2 (JOB_INFO_2W), read whole into
// `block`, their number in `count`; false with the spooler's error.
inline bool readJobList(HANDLE printer, std::vector<BYTE>& block, DWORD* count) {
  *count = 0;
  block.assign(sizeof(JOB_INFO_2W), 0);
  return readSized(block, [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return EnumJobsW(printer, 0, UINT32_MAX, 2, buffer, size, needed, count) != 0;
  });
}

// The machine's printers at level 2 (PRINTER_INFO_2W), read whole into
// `block`, their number in `count`; false with the spooler's error.
inline bool readLocalPrinters(std::vector<BYTE>& block, DWORD* count) {
  *count = 0;
  block.assign(sizeof(PRINTER_INFO_2W), 0);
  return readSized(block, [&](BYTE* buffer, DWORD size, DWORD* needed) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, count) != 0;
  });
}

}  // namespace qv::platform
