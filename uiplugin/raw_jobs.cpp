// RAW jobs: a command file or a buffer written unread into the printer's
// spooler queue. A job either goes whole to the spooler or is aborted:
// half a command stream would leave the printer mid-command.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "drvcommon/spooler_info.h"
#include "platform/devmode.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/port_monitor.h"
#include "platform/spooler.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui {
namespace {

constexpr DWORD kFileChunkBytes = 2048;
constexpr DWORD kRawJobPriority = 99;
constexpr DWORD kFirstInQueue = 1;
constexpr std::u16string_view kDownloadDocument = u"Inkjet Download";
constexpr std::u16string_view kNoDocumentName = u"No Document Name";
constexpr std::u16string_view kFilePort = u"FILE:";

// Around a command file:
//   A5 00 05 40 E0 83 00 01     start of document
//   A5 00 06 40 05 00 00 00 00  file download begins
//   ... the file ...
//   A5 00 06 40 05 01 00 00 01  file download ends
constexpr std::array<BYTE, 8> kHeadStart{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01};
constexpr std::array<BYTE, 9> kHeadDownload{0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<BYTE, 9> kTailDownload{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
// ESC z alone goes under a name of its own.
constexpr std::array<BYTE, 2> kEscZ{0x1B, 0x7A};

struct PrinterCloser {
  void operator()(HANDLE h) const { ClosePrinter(h); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

PrinterHandle openPrinter(LPCWSTR printer, ACCESS_MASK access, LPDEVMODEW devmode) {
  std::u16string name(printer);
  std::u16string datatype(u"RAW");
  PRINTER_DEFAULTSW defaults{datatype.data(), devmode, access};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
  return PrinterHandle(h);
}

// The printer's document settings for one copy; empty when they cannot be had.
std::vector<BYTE> oneCopyDevmode(LPCWSTR printer) {
  PrinterHandle admin = openPrinter(printer, PRINTER_ACCESS_ADMINISTER, nullptr);
  if (!admin) return {};
  std::u16string name(printer);
  const LONG size = DocumentPropertiesW(nullptr, admin.get(), name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> devmode(static_cast<size_t>(size));
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (DocumentPropertiesW(nullptr, admin.get(), name.data(), dm, nullptr, DM_OUT_BUFFER) < 0) return {};
  dm->dmCopies = 1;
  dm->dmFields |= DM_COPIES;
  if (DocumentPropertiesW(nullptr, admin.get(), name.data(), dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER) < 0) return {};
  return devmode;
}

// Writes all bytes; false when a write fails or takes nothing.
bool writeAll(HANDLE printer, const BYTE* bytes, DWORD length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WritePrinter(printer, const_cast<BYTE*>(bytes), length, &written) || written == 0) return false;
    written = std::min(written, length);
    bytes += written;
    length -= written;
  }
  return true;
}

template <size_t N>
bool writeAll(HANDLE printer, const std::array<BYTE, N>& bytes) {
  return writeAll(printer, bytes.data(), static_cast<DWORD>(N));
}

// Sets the job's priority, and its position when one is given.
void placeJob(HANDLE printer, DWORD jobId, DWORD position) {
  auto job = drv::GetJobInfo2(nullptr, printer, jobId);
  if (!job) return;
  job->Priority = kRawJobPriority;
  job->Position = position;
  SetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(job.get()), 0);
}

// An open document that is aborted unless it was ended.
class RawDocument {
 public:
  RawDocument(HANDLE printer, std::u16string_view name) : printer_(printer) {
    std::u16string document(name), datatype(u"RAW");
    DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
    jobId_ = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  }
  ~RawDocument() {
    if (jobId_ && !ended_) {
      const DWORD error = GetLastError();
      AbortPrinter(printer_);
      SetLastError(error);
    }
  }
  RawDocument(const RawDocument&) = delete;
  RawDocument& operator=(const RawDocument&) = delete;

  DWORD jobId() const { return jobId_; }
  bool end() {
    ended_ = true;
    return EndDocPrinter(printer_) != FALSE;
  }

 private:
  HANDLE printer_;
  DWORD jobId_ = 0;
  bool ended_ = false;
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

struct FileCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};

}  // namespace

BOOL SendFileAsRawJob(LPCWSTR printer, LPCWSTR path, DWORD* jobId) {
  if (jobId) *jobId = 0;
  if (!printer || !path) return fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> devmode = oneCopyDevmode(printer);
  PrinterHandle p = openPrinter(printer, PRINTER_ACCESS_USE,
                                devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data()));
  if (!p) return fail(ERROR_PRINTER_NOT_FOUND);
  HANDLE raw = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return fail(ERROR_FILE_NOT_FOUND);
  std::unique_ptr<void, FileCloser> file(raw);
  std::vector<BYTE> chunk(kFileChunkBytes);

  RawDocument doc(p.get(), kDownloadDocument);
  if (!doc.jobId()) return fail(ERROR_SPL_NO_STARTDOC);
  placeJob(p.get(), doc.jobId(), JOB_POSITION_UNSPECIFIED);
  StartPagePrinter(p.get());
  if (!writeAll(p.get(), kHeadStart) || !writeAll(p.get(), kHeadDownload)) return fail(ERROR_WRITE_FAULT);
  for (;;) {
    DWORD read = 0;
    // A failed read is a truncated file, not its end.
    if (!ReadFile(file.get(), chunk.data(), kFileChunkBytes, &read, nullptr)) return fail(ERROR_READ_FAULT);
    if (read == 0) break;
    if (!writeAll(p.get(), chunk.data(), read)) return fail(ERROR_WRITE_FAULT);
  }
  if (!writeAll(p.get(), kTailDownload)) return fail(ERROR_WRITE_FAULT);
  EndPagePrinter(p.get());
  placeJob(p.get(), doc.jobId(), kFirstInQueue);
  const DWORD id = doc.jobId();
  if (!doc.end()) return fail(ERROR_SPL_NO_STARTDOC);
  if (jobId) *jobId = id;
  return TRUE;
}

BOOL SendBufferAsRawJob(LPCWSTR printer, const BYTE* bytes, DWORD length) {
  if (!printer || !bytes || length == 0) return fail(ERROR_INVALID_PARAMETER);
  const auto info = drv::GetPrinterInfo2(printer, nullptr);
  if (info && info->pPortName && std::u16string_view(info->pPortName) == kFilePort) return TRUE;
  PrinterHandle p = openPrinter(printer, PRINTER_READ, nullptr);
  if (!p) return fail(ERROR_SUCCESS);
  const bool escZ = length == kEscZ.size() && std::equal(kEscZ.begin(), kEscZ.end(), bytes);
  RawDocument doc(p.get(), escZ ? kNoDocumentName : kDownloadDocument);
  if (!doc.jobId()) return fail(ERROR_SUCCESS);
  StartPagePrinter(p.get());
  if (!writeAll(p.get(), bytes, length)) return fail(ERROR_WRITE_FAULT);
  EndPagePrinter(p.get());
  if (!doc.end()) return fail(ERROR_SPL_NO_STARTDOC);
  return TRUE;
}

}  // namespace qv::ui
