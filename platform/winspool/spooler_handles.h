// What the spooler's printer handles share with the document calls beside
// them (spooler_docs.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace qv::platform::spooler {

struct HandleInfo {
  int64_t printer;
  ACCESS_MASK access;
  std::vector<uint8_t> devmode;  // given to OpenPrinterW; empty when none
};

// Nothing for a handle that is not an open printer.
std::optional<HandleInfo> handleInfo(HANDLE printer);
// The printer's stored devmode (empty when none); nothing for a printer gone.
std::optional<std::vector<uint8_t>> printerDevmode(int64_t printer);
bool setJobDevmode(DWORD jobId, const std::vector<uint8_t>& devmode);
// Removes a job, its rows and its spool file at once, printing or not.
bool removeJob(DWORD jobId);
// ClosePrinter ends the document still open on the handle.
void closeOpenDocument(HANDLE printer);

}  // namespace qv::platform::spooler
