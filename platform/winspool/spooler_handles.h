// What the spooler's printer handles and tables share with the document
// calls (spooler_docs.cpp), its administration and the enumerations.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/types.h"

namespace qv::platform::spooler {

inline BOOL failWith(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// A call that runs out of memory fails with its code instead of throwing
// through the caller.
template <class F>
BOOL guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return failWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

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

struct PrinterRow {
  // server, name, share, port, driver, comment, location
  std::vector<std::u16string> strings;
  DWORD attributes = 0;
  DWORD status = 0;
};
// Every printer of the machine in the order they were added; the store's
// error code.
DWORD printerRows(std::vector<PrinterRow>& rows);
// The names of the machine's ports in the order they were added.
DWORD portNames(std::vector<std::u16string>& names);

// The printer's line under HKCU "Software\Microsoft\Windows NT\CurrentVersion\Devices"
// ("winspool,<port>"), which older programs read to find a printer's port:
// written for `port`, removed for NULL, when the machine has that key (it is
// never made here). Call outside a store transaction. Only a change of a
// printer's name or port touches the lines: the registry stays as it was for
// everything else the spooler does.
void setDevicesValue(const std::u16string& printer, const std::u16string* port);
std::optional<std::u16string> devicesValue(const std::u16string& printer);

}  // namespace qv::platform::spooler
