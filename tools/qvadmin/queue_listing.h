// The machine's printers and jobs as qvadmin lists them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::qvadmin {

struct PrinterLine {
  std::string name, driver, port;
  DWORD status = 0;
};

struct JobLine {
  DWORD id = 0, status = 0, size = 0, pages = 0;
  std::string printer, document, user, statusText;
};

// "printing,deleting" for a person; "queued" for a job waiting its turn.
std::string jobStatusText(DWORD status);
// The local printers; nothing when the spooler cannot list them.
std::optional<std::vector<PrinterLine>> localPrinters();
// A printer's jobs in queue order; nothing for a printer that cannot be opened.
std::optional<std::vector<JobLine>> jobsOf(const std::string& printerName);

}  // namespace qv::qvadmin
