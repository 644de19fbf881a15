// Documents written into a printer's queue through a printer handle: the
// job is made by StartDocPrinterW, filled by WritePrinter and handed to the
// spooler by EndDocPrinter; AbortPrinter throws it away. Also the printer's
// document settings (DocumentPropertiesW) and faults a test can ask for.
#pragma once

#include <string>

#include "platform/port_monitor.h"
#include "platform/spooler.h"
#include "platform/types.h"

constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;

// Level 1 only. The new job's id, or 0 with ERROR_INVALID_HANDLE,
// ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER (no record, a name past 260
// characters, an output file: printing to a file is not offered),
// ERROR_ALREADY_EXISTS (a document is already open on the handle) or
// ERROR_SPL_NO_STARTDOC (the spooler refused the job). The job is spooling
// (not runnable) until EndDocPrinter; it carries the handle's devmode.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
// Count the job's pages. ERROR_SPL_NO_STARTDOC without an open document.
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
// Appends to the open document; *written is what the job took (0 on
// failure, and with the injected zero-byte fault, which reports success).
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
// The job becomes runnable. ERROR_SPL_NO_STARTDOC without an open document.
BOOL EndDocPrinter(HANDLE printer);
// The open document and everything written to it are removed.
BOOL AbortPrinter(HANDLE printer);

// The document settings of a printer: with mode 0 the size of its devmode
// (public and private part); with DM_OUT_BUFFER the printer's devmode, with
// DM_IN_BUFFER too the fields of `in` named by its dmFields laid over it,
// written to `out`. IDOK (1), or a negative value with the last error set.
LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode);

namespace qv::platform::spooler {

// Faults a test injects into a printer's queue; each hits the next `times`
// calls of its kind on that printer, from any process of the machine.
enum class SpoolerFault : DWORD {
  openForDocuments = 1,  // OpenPrinterW with a data type and without administration rights
                         // fails (ERROR_INVALID_PRINTER_NAME)
  startDoc = 2,          // StartDocPrinterW fails
  zeroByteWrite = 3,     // WritePrinter succeeds but takes 0 bytes
};
// Consumes one of the printer's pending faults of that kind: true when one was pending.
bool takeSpoolerFault(int64_t printerRow, SpoolerFault fault);

}  // namespace qv::platform::spooler
