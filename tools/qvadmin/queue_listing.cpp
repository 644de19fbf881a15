// The machine's printers and jobs as qvadmin lists them.
#include "queue_listing.h"

#include <algorithm>
#include <utility>

#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"

namespace qv::qvadmin {

using qv::platform::utf16ToUtf8;
using qv::platform::utf8ToUtf16;

std::string jobStatusText(DWORD status) {
  static constexpr std::pair<DWORD, const char*> kWords[] = {
      {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_ERROR, "error"},
      {JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_SPOOLING, "spooling"}, {JOB_STATUS_OFFLINE, "offline"},
      {JOB_STATUS_PAPEROUT, "paper-out"}, {JOB_STATUS_PRINTED, "printed"}, {JOB_STATUS_DELETED, "deleted"},
  };
  std::string text;
  for (const auto& [bit, word] : kWords)
    if (status & bit) text += (text.empty() ? "" : ",") + std::string(word);
  return text.empty() ? "queued" : text;
}

std::optional<std::vector<PrinterLine>> localPrinters() {
  // The wide records: the ANSI names lose what their code page lacks, and
  // such a printer could then not be opened by its name.
  DWORD returned = 0;
  std::vector<uint8_t> buf;
  if (!platform::readLocalPrinters(buf, &returned)) return std::nullopt;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  auto text = [](const char16_t* s) { return s ? utf16ToUtf8(s).value_or("?") : std::string(); };
  std::vector<PrinterLine> out;
  for (DWORD i = 0; i < returned; ++i)
    out.push_back({text(info[i].pPrinterName), text(info[i].pDriverName), text(info[i].pPortName), info[i].Status});
  return out;
}

std::optional<std::vector<JobLine>> jobsOf(const std::string& printerName) {
  std::u16string name = utf8ToUtf16(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return std::nullopt;
  DWORD returned = 0;
  std::vector<uint8_t> buf;
  const bool ok = platform::readJobList(printer, buf, &returned);
  ClosePrinter(printer);
  if (!ok) return std::nullopt;
  const auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  auto text = [](const char16_t* s) { return s ? utf16ToUtf8(s).value_or("?") : std::string(); };
  std::vector<JobLine> out;
  for (DWORD i = 0; i < returned; ++i)
    out.push_back({jobs[i].JobId, jobs[i].Status, jobs[i].Size, jobs[i].TotalPages, printerName,
                   text(jobs[i].pDocument), text(jobs[i].pUserName), text(jobs[i].pStatus)});
  return out;
}

}  // namespace qv::qvadmin
