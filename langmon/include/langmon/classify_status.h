// The printer's unsolicited status packets read as event bits.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"

namespace qv::lmon {

enum StatusEvent : DWORD {
  STATUS_READY = 0x1,
  STATUS_PAPER_JAM = 0x2,
  STATUS_PAPER_OUT = 0x4,
  STATUS_CANCEL = 0x8,
  STATUS_JOB_COMPLETE = 0x10,
  STATUS_NO_JOB = 0x20,
  STATUS_ABORT = 0x40,
  STATUS_CANCEL_DONE = 0x80,
  STATUS_FAILURE = 0x100,
  STATUS_PAPER_OUT_2 = 0x200,
};

struct ClassifyOptions {
  bool reportsSecondTray = false;  // STATUS_PAPER_OUT_2 is read at all
  bool readyHeld = false;          // STATUS_READY is withheld (the cancel dialog waits for a flushed job)
};

// Every 0xA5 in `bytes` starts a candidate packet; the bits of all
// candidates are ORed. A candidate is read only within its announced size
// and within `bytes`, so a start byte near the end of a slot reads nothing past it.
DWORD ClassifyStatus(std::span<const BYTE> bytes, const ClassifyOptions& options);

}  // namespace qv::lmon
