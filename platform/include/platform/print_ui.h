// PrintUIEntryW of "printui.dll", the printer user interface's command line,
// and the journal of the printer commands it and the shell carry out.
//
// Of the command line only a test page is understood: "/k" with the printer
// named by "/n" (the name quoted, or the next argument), split by the Windows
// rules. The framework host (qvunidrv, from where the build put it) renders
// the one-page test page and queues it on the printer as a job of the printer's
// model, as an application's print would; PrintUIEntryW returns once the job
// is queued. Any other switch, a second name or no name is refused, so a name
// cannot bring switches of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// TRUE once the test page is queued. FALSE with ERROR_INVALID_PARAMETER for
// a command line it does not take, ERROR_INVALID_PRINTER_NAME (1801) for an
// unknown printer, ERROR_GEN_FAILURE when the page could not be rendered.
// Every call is journalled.
DWORD PrintUIEntryW(HWND window, HINSTANCE instance, LPCWSTR commandLine, INT show);

namespace qv::platform::printui {

// One journalled call: "PrintUIEntryW" with its command line, or
// "SHInvokePrinterCommand" with "<action>|<name>|<second buffer or (null)>|<modal>";
// texts as UTF-8.
struct PrinterCommand {
  std::string function;
  std::string arguments;
  int64_t result = 0;
  DWORD error = 0;  // the last error it left, 0 on success
};

}  // namespace qv::platform::printui
