// Documents a caller writes into a printer's queue, one open document per
// printer handle, and the faults tests inject into them.
#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <new>

#include "machine/machine_db.h"
#include "winspool/spooler_handles.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

namespace qv::platform::spooler {
namespace {

namespace db = qv::platform::db;
namespace wide = qv::platform::wide;

constexpr size_t kMaxDocumentChars = 260;

struct OpenDocument {
  DWORD jobId = 0;
  DWORD pages = 0;
  DWORD bytes = 0;
};

// Keyed by handle; an entry goes before its handle is freed (ClosePrinter).
struct Documents {
  std::mutex mutex;
  std::map<HANDLE, OpenDocument> byHandle;
};

Documents& documents() {
  static Documents d;
  return d;
}

std::optional<OpenDocument> openDocument(HANDLE printer) {
  std::lock_guard lock(documents().mutex);
  auto it = documents().byHandle.find(printer);
  if (it == documents().byHandle.end()) return std::nullopt;
  return it->second;
}

// The printer's open document, no longer open once taken.
std::optional<OpenDocument> takeDocument(HANDLE printer) {
  std::lock_guard lock(documents().mutex);
  auto it = documents().byHandle.find(printer);
  if (it == documents().byHandle.end()) return std::nullopt;
  OpenDocument doc = it->second;
  documents().byHandle.erase(it);
  return doc;
}

template <class Result, class F>
Result guardedOr(Result failed, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed;
  } catch (const db::Failure&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed;
  }
}

bool updateJob(DWORD jobId, const char* sql, int64_t value) {
  const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(sql);
    s.bind(1, value).bind(2, int64_t{jobId});
    s.run();
    return t.changes() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  });
  return e == ERROR_SUCCESS;
}

// The job went away under the document (deleted by another caller): the
// document is over for this handle too.
BOOL jobGone(HANDLE printer) {
  std::lock_guard lock(documents().mutex);
  documents().byHandle.erase(printer);
  return failWith(ERROR_SPL_NO_STARTDOC);
}

bool injectSpoolerFault(const std::u16string& printer, SpoolerFault fault, DWORD times) {
  return guardedOr(false, [&] {
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto id = t.prepare("SELECT id FROM printers WHERE fold = ?");
      id.bind(1, wide::toBytes(wide::folded(printer)));
      if (!id.step()) return ERROR_INVALID_PRINTER_NAME;
      auto s = t.prepare("INSERT OR REPLACE INTO spooler_faults(printer, kind, remaining) VALUES(?, ?, ?)");
      s.bind(1, id.integer(0)).bind(2, int64_t{static_cast<DWORD>(fault)}).bind(3, int64_t{times});
      s.run();
      return ERROR_SUCCESS;
    });
    SetLastError(e);
    return e == ERROR_SUCCESS;
  });
}

[[maybe_unused]] const bool spoolerFaultHooked = (hooks::testHooks().injectSpoolerFault = &injectSpoolerFault, true);

}  // namespace

bool takeSpoolerFault(int64_t printerRow, SpoolerFault fault) {
  bool pending = false;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT remaining FROM spooler_faults WHERE printer = ? AND kind = ? AND remaining > 0");
    s.bind(1, printerRow).bind(2, int64_t{static_cast<DWORD>(fault)});
    pending = s.step();
    return ERROR_SUCCESS;
  });
  if (!pending) return false;
  bool taken = false;
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(
        "UPDATE spooler_faults SET remaining = remaining - 1 WHERE printer = ? AND kind = ? AND remaining > 0");
    s.bind(1, printerRow).bind(2, int64_t{static_cast<DWORD>(fault)});
    s.run();
    taken = t.changes() > 0;
    return ERROR_SUCCESS;
  });
  return taken;
}

void closeOpenDocument(HANDLE printer) {
  if (openDocument(printer)) EndDocPrinter(printer);
}

}  // namespace qv::platform::spooler

namespace sp = qv::platform::spooler;
namespace db = qv::platform::db;
namespace wide = qv::platform::wide;

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
  return sp::guardedOr(DWORD{0}, [&]() -> DWORD {
    const auto h = sp::handleInfo(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level != 1) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!docInfo) return sp::failWith(ERROR_INVALID_PARAMETER);
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    if (info->pOutputFile && info->pOutputFile[0]) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::u16string document, datatype = u"RAW";
    if (info->pDocName) {
      const size_t n = wide::boundedLength(info->pDocName, sp::kMaxDocumentChars);
      if (n > sp::kMaxDocumentChars) return sp::failWith(ERROR_INVALID_PARAMETER);
      document.assign(info->pDocName, n);
    }
    if (info->pDatatype) {
      const size_t n = wide::boundedLength(info->pDatatype, sp::kMaxDocumentChars);
      if (n > sp::kMaxDocumentChars) return sp::failWith(ERROR_INVALID_PARAMETER);
      if (n) datatype.assign(info->pDatatype, n);
    }
    if (sp::openDocument(printer)) return sp::failWith(ERROR_ALREADY_EXISTS);
    if (sp::takeSpoolerFault(h->printer, sp::SpoolerFault::startDoc)) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    DWORD jobId = 0;
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare(
          "INSERT INTO jobs(printer, document, user, machine, datatype, status, priority, total_pages, size, submitted)"
          " VALUES(?, ?, ?, X'', ?, ?, 1, 0, 0, ?)");
      s.bind(1, h->printer).bind(2, wide::toBytes(document)).bind(3, wide::toBytes(u""));
      s.bind(4, wide::toBytes(datatype)).bind(5, int64_t{JOB_STATUS_SPOOLING});
      s.bind(6, static_cast<int64_t>(std::time(nullptr)));
      s.run();
      jobId = static_cast<DWORD>(t.lastInsertId());
      // Held before the job is seen, so nobody takes it for one left behind.
      return sp::holdSpoolFile(jobId) ? ERROR_SUCCESS : GetLastError();
    });
    if (e != ERROR_SUCCESS) {
      if (jobId) sp::removeSpoolFile(jobId);
      return sp::failWith(ERROR_SPL_NO_STARTDOC);
    }
    if (!h->devmode.empty() && !sp::setJobDevmode(jobId, h->devmode)) {
      sp::removeJob(jobId);
      return sp::failWith(ERROR_SPL_NO_STARTDOC);
    }
    std::lock_guard lock(sp::documents().mutex);
    sp::documents().byHandle[printer] = {jobId, 0, 0};
    return jobId;
  });
}

BOOL StartPagePrinter(HANDLE printer) {
  return sp::guardedOr(BOOL{FALSE}, [&]() -> BOOL {
    if (!sp::handleInfo(printer)) return sp::failWith(ERROR_INVALID_HANDLE);
    std::lock_guard lock(sp::documents().mutex);
    auto it = sp::documents().byHandle.find(printer);
    if (it == sp::documents().byHandle.end()) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    ++it->second.pages;
    return TRUE;
  });
}

BOOL EndPagePrinter(HANDLE printer) {
  return sp::guardedOr(BOOL{FALSE}, [&]() -> BOOL {
    if (!sp::handleInfo(printer)) return sp::failWith(ERROR_INVALID_HANDLE);
    const auto doc = sp::openDocument(printer);
    if (!doc) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    if (!sp::updateJob(doc->jobId, "UPDATE jobs SET total_pages = ? WHERE id = ?", doc->pages))
      return sp::jobGone(printer);
    return TRUE;
  });
}

BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
  return sp::guardedOr(BOOL{FALSE}, [&]() -> BOOL {
    if (written) *written = 0;
    const auto h = sp::handleInfo(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (!written || (!buffer && size)) return sp::failWith(ERROR_INVALID_PARAMETER);
    const auto doc = sp::openDocument(printer);
    if (!doc) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    if (size && sp::takeSpoolerFault(h->printer, sp::SpoolerFault::zeroByteWrite)) return TRUE;
    if (!sp::appendSpoolData(doc->jobId, buffer, size)) {
      if (GetLastError() == ERROR_INVALID_PARAMETER) return sp::jobGone(printer);
      return FALSE;
    }
    *written = size;
    std::lock_guard lock(sp::documents().mutex);
    auto it = sp::documents().byHandle.find(printer);
    if (it != sp::documents().byHandle.end()) it->second.bytes += size;
    return TRUE;
  });
}

BOOL EndDocPrinter(HANDLE printer) {
  return sp::guardedOr(BOOL{FALSE}, [&]() -> BOOL {
    if (!sp::handleInfo(printer)) return sp::failWith(ERROR_INVALID_HANDLE);
    const std::optional<sp::OpenDocument> doc = sp::takeDocument(printer);
    if (!doc) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    if (!sp::updateJob(doc->jobId, "UPDATE jobs SET size = ? WHERE id = ?", doc->bytes))
      return sp::failWith(ERROR_SPL_NO_STARTDOC);
    // A queued job must survive a crash, its bytes with it; one that cannot
    // be made durable stays spooling, its writer's to give up.
    if (!sp::syncSpoolFile(doc->jobId)) return FALSE;
    return sp::completeSpoolJob(doc->jobId) ? TRUE : FALSE;
  });
}

BOOL AbortPrinter(HANDLE printer) {
  return sp::guardedOr(BOOL{FALSE}, [&]() -> BOOL {
    if (!sp::handleInfo(printer)) return sp::failWith(ERROR_INVALID_HANDLE);
    const std::optional<sp::OpenDocument> doc = sp::takeDocument(printer);
    if (!doc) return sp::failWith(ERROR_SPL_NO_STARTDOC);
    sp::removeJob(doc->jobId);  // already gone is as good
    return TRUE;
  });
}

LONG DocumentPropertiesW(HWND, HANDLE printer, LPWSTR, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
  return sp::guardedOr(LONG{-1}, [&]() -> LONG {
    const auto h = sp::handleInfo(printer);
    if (!h) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    auto stored = sp::printerDevmode(h->printer);
    if (!stored) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return -1;
    }
    std::vector<uint8_t> devmode = std::move(*stored);
    if (devmode.size() < sizeof(DEVMODEW)) {
      // A printer without settings of its own gets the plain public block.
      devmode.assign(sizeof(DEVMODEW), 0);
      DEVMODEW d{};
      d.dmSpecVersion = DM_SPECVERSION;
      d.dmSize = sizeof(DEVMODEW);
      d.dmFields = DM_COPIES;
      d.dmCopies = 1;
      std::memcpy(devmode.data(), &d, sizeof d);
    }
    if (mode == 0) return static_cast<LONG>(devmode.size());
    if (!(mode & DM_OUT_BUFFER) || !out || ((mode & DM_IN_BUFFER) && !in)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    auto* merged = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (mode & DM_IN_BUFFER) {
      // The public fields the caller names; the private block stays the printer's.
      const DWORD fields = in->dmFields;
      if (fields & DM_COPIES) merged->dmCopies = in->dmCopies;
      if (fields & DM_ORIENTATION) merged->dmOrientation = in->dmOrientation;
      if (fields & DM_PAPERSIZE) merged->dmPaperSize = in->dmPaperSize;
      if (fields & DM_DEFAULTSOURCE) merged->dmDefaultSource = in->dmDefaultSource;
      if (fields & DM_PRINTQUALITY) merged->dmPrintQuality = in->dmPrintQuality;
      if (fields & DM_COLOR) merged->dmColor = in->dmColor;
      if (fields & DM_YRESOLUTION) merged->dmYResolution = in->dmYResolution;
      if (fields & DM_MEDIATYPE) merged->dmMediaType = in->dmMediaType;
      merged->dmFields |= fields & (DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                                    DM_COLOR | DM_YRESOLUTION | DM_MEDIATYPE);
    }
    std::memmove(out, devmode.data(), devmode.size());
    return IDOK;
  });
}
