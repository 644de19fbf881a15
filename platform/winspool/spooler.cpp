// The spooler's printers, printer data and jobs in the machine's database.
// A printer handle names its printer's row; every call reads the row afresh,
// so the spooler, the framework host and the UI see each other's changes.
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <unordered_set>

#include "machine/machine.h"
#include "machine/machine_db.h"
#include "machine/monitor_loads.h"
#include "winspool/spooler_events.h"
#include "winspool/spooler_handles.h"
#include "winspool/spooler_store.h"
#include "platform/lasterror.h"
#include "platform/port_monitor.h"
#include "platform/registry.h"
#include "platform/machine/spool_files.h"
#include "platform/machine/spooler_admin.h"
#include "machine/wide_text.h"
#include "platform/machine/wide_case.h"

namespace qv::platform::spooler {

namespace wide = qv::platform::wide;

std::vector<uint8_t> key(std::u16string_view name) { return wide::toBytes(wide::folded(name)); }

std::optional<int64_t> printerId(db::Transaction& t, std::u16string_view name) {
  auto s = t.prepare("SELECT id FROM printers WHERE fold = ?");
  s.bind(1, key(name));
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

void forgetJobRows(db::Transaction& t, DWORD jobId) {
  for (const char* sql : {"DELETE FROM job_status_text WHERE job = ?", "DELETE FROM job_rank WHERE job = ?",
                          "DELETE FROM job_devmode WHERE job = ?"}) {
    auto s = t.prepare(sql);
    s.bind(1, int64_t{jobId});
    s.run();
  }
}

namespace {

constexpr std::u16string_view kPrintProcessor = u"WinPrint";

struct PrinterHandle {
  int64_t id;
  ACCESS_MASK access;
  std::vector<uint8_t> devmode;  // the opener's document settings, given to the jobs it starts
  bool monitor = false;          // the local port monitor's (",XcvMonitor Local Port"), no printer's
};

constexpr std::u16string_view kLocalPortMonitor = u"Local Port";
constexpr std::u16string_view kXcvMonitorPrefix = u",XcvMonitor ";

std::string ansiOf(LPCWSTR s) { return s ? ansi::narrow(std::u16string(s)) : std::string(); }

// An ANSI name read no further than one past the longest a name may be, so
// the wide form refuses it as too long.
std::u16string boundedWide(LPCSTR s) {
  size_t n = 0;
  while (n <= kMaxPrinterNameChars && s[n]) ++n;
  return ansi::widen(std::string_view(s, n));
}

struct Handles {
  std::mutex mutex;
  std::unordered_set<const PrinterHandle*> live;
};

Handles& handles() {
  static Handles h;
  return h;
}

// A printer's handle; a monitor's only when asked for.
std::optional<PrinterHandle> resolve(HANDLE h, bool monitor = false) {
  std::lock_guard lock(handles().mutex);
  const auto* p = static_cast<const PrinterHandle*>(h);
  if (!handles().live.count(p) || p->monitor != monitor) return std::nullopt;
  return *p;
}

BOOL addHandle(PrinterHandle* h, HANDLE* out) {
  std::lock_guard lock(handles().mutex);
  try {
    handles().live.insert(h);
  } catch (const std::bad_alloc&) {
    delete h;
    throw;
  }
  *out = h;
  return TRUE;
}

struct Printer {
  std::u16string name, server, share, port, driver, comment, location;
  DWORD attributes = 0, status = 0, jobs = 0;
  std::vector<uint8_t> devmode;
};

struct Job {
  DWORD id = 0;
  std::vector<uint8_t> devmode;  // its own, else the printer's
  std::u16string document, user, machine, datatype;
  DWORD status = 0, priority = 0, position = 0, totalPages = 0, size = 0;
  int64_t submitted = 0;
  std::u16string statusText;  // set by SetJobW level 1; empty when none
};

std::optional<Printer> loadPrinter(db::Transaction& t, int64_t id) {
  auto s = t.prepare(
      "SELECT name, server, share, port, driver, comment, location, attributes, status, devmode,"
      " (SELECT COUNT(*) FROM jobs WHERE printer = printers.id) FROM printers WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  Printer p;
  p.name = wide::fromBytes(s.blob(0));
  p.server = wide::fromBytes(s.blob(1));
  p.share = wide::fromBytes(s.blob(2));
  p.port = wide::fromBytes(s.blob(3));
  p.driver = wide::fromBytes(s.blob(4));
  p.comment = wide::fromBytes(s.blob(5));
  p.location = wide::fromBytes(s.blob(6));
  p.attributes = static_cast<DWORD>(s.integer(7));
  p.status = static_cast<DWORD>(s.integer(8));
  p.devmode = s.blob(9);
  p.jobs = static_cast<DWORD>(s.integer(10));
  return p;
}

// Jobs of a printer in queue order; positions count from 1.
std::vector<Job> loadJobs(db::Transaction& t, int64_t printer) {
  auto s = t.prepare(
      "SELECT id, document, user, machine, datatype, status, priority, total_pages, size, submitted,"
      " (SELECT text FROM job_status_text WHERE job = jobs.id),"
      " (SELECT devmode FROM job_devmode WHERE job = jobs.id) FROM jobs WHERE printer = ?"
      " ORDER BY COALESCE((SELECT rank FROM job_rank WHERE job = jobs.id), jobs.id), id");
  s.bind(1, printer);
  std::vector<Job> jobs;
  while (s.step()) {
    Job j;
    j.id = static_cast<DWORD>(s.integer(0));
    j.document = wide::fromBytes(s.blob(1));
    j.user = wide::fromBytes(s.blob(2));
    j.machine = wide::fromBytes(s.blob(3));
    j.datatype = wide::fromBytes(s.blob(4));
    j.status = static_cast<DWORD>(s.integer(5));
    j.priority = static_cast<DWORD>(s.integer(6));
    j.totalPages = static_cast<DWORD>(s.integer(7));
    j.size = static_cast<DWORD>(s.integer(8));
    j.submitted = s.integer(9);
    if (!s.isNull(10)) j.statusText = wide::fromBytes(s.blob(10));
    if (!s.isNull(11)) j.devmode = s.blob(11);
    j.position = static_cast<DWORD>(jobs.size() + 1);
    jobs.push_back(std::move(j));
  }
  return jobs;
}

size_t stringBytes(std::u16string_view s) { return (s.size() + 1) * sizeof(WCHAR); }
size_t alignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Lays records out in a caller's buffer: the fixed records first, then their
// devmodes (aligned) and strings, which their pointers point into.
class Packer {
 public:
  Packer(uint8_t* base, size_t start) : base_(base), used_(start) {}
  LPWSTR string(std::u16string_view s, bool nullWhenEmpty = false) {
    if (nullWhenEmpty && s.empty()) return nullptr;
    auto* p = reinterpret_cast<LPWSTR>(base_ + used_);
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    used_ += stringBytes(s);
    return p;
  }
  LPDEVMODEW devmode(const std::vector<uint8_t>& d) {
    if (d.empty()) return nullptr;
    used_ = alignUp(used_, alignof(DEVMODEW));
    auto* p = base_ + used_;
    std::memcpy(p, d.data(), d.size());
    used_ += alignUp(d.size(), sizeof(WCHAR));  // the strings after it stay aligned
    return reinterpret_cast<LPDEVMODEW>(p);
  }

 private:
  uint8_t* base_;
  size_t used_;
};

size_t devmodeBytes(const std::vector<uint8_t>& d) {
  return d.empty() ? 0 : alignof(DEVMODEW) + alignUp(d.size(), sizeof(WCHAR));
}

size_t printerInfo2Bytes(const Printer& p) {
  return sizeof(PRINTER_INFO_2W) + devmodeBytes(p.devmode) + stringBytes(p.server) + stringBytes(p.name) +
         stringBytes(p.share) + stringBytes(p.port) + stringBytes(p.driver) + stringBytes(p.comment) +
         stringBytes(p.location) + stringBytes(u"") + stringBytes(kPrintProcessor) + stringBytes(u"RAW") +
         stringBytes(u"");
}

void fillPrinterInfo2(const Printer& p, uint8_t* buffer) {
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
  *info = {};
  Packer pack(buffer, sizeof(PRINTER_INFO_2W));
  info->pDevMode = pack.devmode(p.devmode);
  // A local printer has no server name: that is how callers tell a
  // connection to another computer's printer.
  info->pServerName = pack.string(p.server, true);
  info->pPrinterName = pack.string(p.name);
  info->pShareName = pack.string(p.share);
  info->pPortName = pack.string(p.port);
  info->pDriverName = pack.string(p.driver);
  info->pComment = pack.string(p.comment);
  info->pLocation = pack.string(p.location);
  info->pSepFile = pack.string(u"");
  info->pPrintProcessor = pack.string(kPrintProcessor);
  info->pDatatype = pack.string(u"RAW");
  info->pParameters = pack.string(u"");
  info->Attributes = p.attributes;
  info->Priority = 1;
  info->Status = p.status;
  info->cJobs = p.jobs;
}

// A job's own devmode, else the printer's.
const std::vector<uint8_t>& jobDevmode(const Printer& p, const Job& j) {
  return j.devmode.empty() ? p.devmode : j.devmode;
}

size_t jobStringsBytes(const Printer& p, const Job& j) {
  return devmodeBytes(jobDevmode(p, j)) + stringBytes(p.name) + stringBytes(j.machine) + stringBytes(j.user) +
         stringBytes(j.document) + stringBytes(j.user) + stringBytes(j.datatype) + stringBytes(kPrintProcessor) +
         stringBytes(u"") + stringBytes(p.driver) + stringBytes(j.statusText);
}

SYSTEMTIME systemTime(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1), static_cast<WORD>(tm.tm_wday),
          static_cast<WORD>(tm.tm_mday),        static_cast<WORD>(tm.tm_hour),    static_cast<WORD>(tm.tm_min),
          static_cast<WORD>(tm.tm_sec),         0};
}

void fillJobInfo2(const Printer& p, const Job& j, JOB_INFO_2W* info, Packer& pack) {
  *info = {};
  info->JobId = j.id;
  info->pDevMode = pack.devmode(jobDevmode(p, j));
  info->pPrinterName = pack.string(p.name);
  info->pMachineName = pack.string(j.machine);
  info->pUserName = pack.string(j.user);
  info->pDocument = pack.string(j.document);
  info->pNotifyName = pack.string(j.user);
  info->pDatatype = pack.string(j.datatype);
  info->pPrintProcessor = pack.string(kPrintProcessor);
  info->pParameters = pack.string(u"");
  info->pDriverName = pack.string(p.driver);
  info->pStatus = pack.string(j.statusText, true);
  info->Status = j.status;
  info->Priority = j.priority;
  info->Position = j.position;
  info->TotalPages = j.totalPages;
  info->Size = j.size;
  info->Submitted = systemTime(j.submitted);
}

size_t jobInfo1StringsBytes(const Printer& p, const Job& j) {
  return stringBytes(p.name) + stringBytes(j.machine) + stringBytes(j.user) + stringBytes(j.document) +
         stringBytes(j.datatype) + stringBytes(j.statusText);
}

void fillJobInfo1(const Printer& p, const Job& j, JOB_INFO_1W* info, Packer& pack) {
  *info = {};
  info->JobId = j.id;
  info->pPrinterName = pack.string(p.name);
  info->pMachineName = pack.string(j.machine);
  info->pUserName = pack.string(j.user);
  info->pDocument = pack.string(j.document);
  info->pDatatype = pack.string(j.datatype);
  info->pStatus = pack.string(j.statusText, true);
  info->Status = j.status;
  info->Priority = j.priority;
  info->Position = j.position;
  info->TotalPages = j.totalPages;
  info->Submitted = systemTime(j.submitted);
}

constexpr DWORD kMinPriority = 1;
constexpr DWORD kMaxPriority = 99;
constexpr size_t kMaxJobTextChars = 260;

// The fields a caller may change through levels 1 and 2: status text,
// priority, document and user names; level 2 also moves the job in its queue.
struct JobInfo1Change {
  std::u16string statusText;
  DWORD priority = 0;
  std::optional<std::u16string> document, user;
  DWORD position = 0;
  bool moves = false;
};

std::optional<std::u16string> boundedText(LPWSTR s) {
  if (!s) return std::nullopt;
  const size_t n = wide::boundedLength(s, kMaxJobTextChars);
  if (n > kMaxJobTextChars) return std::nullopt;
  return std::u16string(s, n);
}

// Sizes and fills a buffer for records; the two-call pattern.
BOOL deliver(size_t needed, LPBYTE buffer, DWORD size, LPDWORD neededOut, const std::function<void()>& fill) {
  if (needed > UINT32_MAX) return failWith(ERROR_NOT_ENOUGH_MEMORY);
  *neededOut = static_cast<DWORD>(needed);
  if (needed && (!buffer || size < needed)) return failWith(ERROR_INSUFFICIENT_BUFFER);
  fill();
  return TRUE;
}

// Moves a job to `position` (1 = first) by handing the printer's jobs their
// current ranks again in the new order; jobs queued later still come last.
DWORD moveJob(db::Transaction& t, int64_t printer, DWORD jobId, DWORD position, bool moves) {
  auto s = t.prepare(
      "SELECT id, COALESCE((SELECT rank FROM job_rank WHERE job = jobs.id), id) AS r FROM jobs WHERE printer = ?"
      " ORDER BY r, id");
  s.bind(1, printer);
  std::vector<int64_t> ids, ranks;
  while (s.step()) {
    ids.push_back(s.integer(0));
    ranks.push_back(s.integer(1));
  }
  if (position < 1 || position > ids.size()) return ERROR_INVALID_PARAMETER;
  const auto at = std::find(ids.begin(), ids.end(), int64_t{jobId});
  if (at == ids.end()) return ERROR_INVALID_PARAMETER;
  if (static_cast<DWORD>(at - ids.begin()) + 1 == position) return ERROR_SUCCESS;
  if (!moves) return ERROR_NOT_SUPPORTED;
  ids.erase(at);
  ids.insert(ids.begin() + (position - 1), int64_t{jobId});
  for (size_t i = 0; i < ids.size(); ++i) {
    auto u = t.prepare("INSERT OR REPLACE INTO job_rank(job, rank) VALUES(?, ?)");
    u.bind(1, ids[i]).bind(2, ranks[i]);
    u.run();
  }
  return ERROR_SUCCESS;
}

template <class Info>
DWORD readJobChange(const Info* j, DWORD jobId, JobInfo1Change* change) {
  if (j->JobId != jobId || j->Priority < kMinPriority || j->Priority > kMaxPriority) return ERROR_INVALID_PARAMETER;
  if (j->pStatus) {
    auto text = boundedText(j->pStatus);
    if (!text) return ERROR_INVALID_PARAMETER;
    change->statusText = *text;
  }
  if (j->pDocument && !(change->document = boundedText(j->pDocument))) return ERROR_INVALID_PARAMETER;
  if (j->pUserName && !(change->user = boundedText(j->pUserName))) return ERROR_INVALID_PARAMETER;
  change->priority = j->Priority;
  change->position = j->Position;
  return ERROR_SUCCESS;
}

}  // namespace

std::optional<HandleInfo> handleInfo(HANDLE printer) {
  auto h = resolve(printer);
  if (!h) return std::nullopt;
  return HandleInfo{h->id, h->access, h->devmode};
}

std::optional<std::vector<uint8_t>> printerDevmode(int64_t printer) {
  std::optional<std::vector<uint8_t>> devmode;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    if (auto p = loadPrinter(t, printer)) devmode = p->devmode;
    return ERROR_SUCCESS;
  });
  return devmode;
}

}  // namespace qv::platform::spooler

namespace sp = qv::platform::spooler;
namespace db = qv::platform::db;
namespace wide = qv::platform::wide;

BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSW defaults) {
  return sp::guarded([&]() -> BOOL {
    if (!printer) return sp::failWith(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    if (!printerName) return sp::failWith(ERROR_INVALID_PRINTER_NAME);
    const size_t n = wide::boundedLength(printerName, sp::kMaxPrinterNameChars);
    if (n == 0 || n > sp::kMaxPrinterNameChars) return sp::failWith(ERROR_INVALID_PRINTER_NAME);
    const std::u16string_view name(printerName, n);
    if (name.front() == u',') {
      // Only the local port monitor takes calls through a handle.
      if (wide::folded(name) != wide::folded(std::u16string(sp::kXcvMonitorPrefix) + std::u16string(sp::kLocalPortMonitor)))
        return sp::failWith(ERROR_INVALID_PRINTER_NAME);
      const ACCESS_MASK access = defaults ? defaults->DesiredAccess : SERVER_ACCESS_ADMINISTER;
      return sp::addHandle(new sp::PrinterHandle{-1, access, {}, true}, printer);
    }
    std::optional<int64_t> id;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      id = sp::printerId(t, std::u16string_view(printerName, n));
      return id ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    if (defaults && defaults->pDatatype && !(defaults->DesiredAccess & PRINTER_ACCESS_ADMINISTER) &&
        sp::takeSpoolerFault(*id, sp::SpoolerFault::openForDocuments))
      return sp::failWith(ERROR_INVALID_PRINTER_NAME);
    std::vector<uint8_t> devmode;
    if (defaults && defaults->pDevMode) {
      const DEVMODEW& d = *defaults->pDevMode;
      if (d.dmSize < sizeof(DEVMODEW)) return sp::failWith(ERROR_INVALID_PARAMETER);
      const auto* bytes = reinterpret_cast<const uint8_t*>(defaults->pDevMode);
      devmode.assign(bytes, bytes + size_t{d.dmSize} + d.dmDriverExtra);
    }
    return sp::addHandle(
        new sp::PrinterHandle{*id, defaults ? defaults->DesiredAccess : PRINTER_ACCESS_USE, std::move(devmode)},
        printer);
  });
}

BOOL OpenPrinterA(LPSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSA defaults) {
  return sp::guarded([&]() -> BOOL {
    if (printer) *printer = nullptr;
    std::u16string name, datatype;
    if (printerName) name = sp::boundedWide(printerName);
    PRINTER_DEFAULTSW wideDefaults{};
    if (defaults) {
      if (defaults->pDevMode) return sp::failWith(ERROR_INVALID_PARAMETER);
      if (defaults->pDatatype) {
        datatype = sp::boundedWide(defaults->pDatatype);
        if (qv::platform::wide::folded(datatype) != u"raw") return sp::failWith(ERROR_INVALID_DATATYPE);
        wideDefaults.pDatatype = datatype.data();
      }
      wideDefaults.DesiredAccess = defaults->DesiredAccess;
    }
    return OpenPrinterW(printerName ? name.data() : nullptr, printer, defaults ? &wideDefaults : nullptr);
  });
}

BOOL ClosePrinter(HANDLE printer) {
  auto* h = static_cast<sp::PrinterHandle*>(printer);
  if (sp::resolve(printer)) sp::closeOpenDocument(printer);
  {
    std::lock_guard lock(sp::handles().mutex);
    if (!sp::handles().live.erase(h)) return sp::failWith(ERROR_INVALID_HANDLE);
  }
  delete h;
  return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return sp::guarded([&]() -> BOOL {
    auto h = sp::resolve(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::optional<sp::Printer> p;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      p = sp::loadPrinter(t, h->id);
      return p ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    return sp::deliver(sp::printerInfo2Bytes(*p), buffer, size, needed, [&] { sp::fillPrinterInfo2(*p, buffer); });
  });
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return sp::guarded([&]() -> BOOL {
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed) return sp::failWith(ERROR_INVALID_PARAMETER);
    DWORD wideNeeded = 0;
    std::vector<uint8_t> wide;
    while (!GetPrinterW(printer, 2, wide.data(), static_cast<DWORD>(wide.size()), &wideNeeded)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || wideNeeded <= wide.size()) return FALSE;
      wide.resize(wideNeeded);
    }
    const auto& w = *reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
    const std::string texts[] = {sp::ansiOf(w.pServerName), sp::ansiOf(w.pPrinterName), sp::ansiOf(w.pShareName),
                                 sp::ansiOf(w.pPortName),   sp::ansiOf(w.pDriverName),  sp::ansiOf(w.pComment),
                                 sp::ansiOf(w.pLocation),   sp::ansiOf(w.pSepFile),     sp::ansiOf(w.pPrintProcessor),
                                 sp::ansiOf(w.pDatatype),   sp::ansiOf(w.pParameters)};
    size_t total = sizeof(PRINTER_INFO_2A);
    for (const std::string& t : texts) total += t.size() + 1;
    *needed = static_cast<DWORD>(total);
    if (!buffer || size < total) return sp::failWith(ERROR_INSUFFICIENT_BUFFER);
    std::memset(buffer, 0, total);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
    char* at = reinterpret_cast<char*>(buffer) + sizeof(PRINTER_INFO_2A);
    LPSTR pointers[std::size(texts)];
    for (size_t i = 0; i < std::size(texts); ++i) {
      std::memcpy(at, texts[i].c_str(), texts[i].size() + 1);
      pointers[i] = at;
      at += texts[i].size() + 1;
    }
    info->pServerName = w.pServerName ? pointers[0] : nullptr;
    info->pPrinterName = pointers[1];
    info->pShareName = pointers[2];
    info->pPortName = pointers[3];
    info->pDriverName = pointers[4];
    info->pComment = pointers[5];
    info->pLocation = pointers[6];
    info->pSepFile = pointers[7];
    info->pPrintProcessor = pointers[8];
    info->pDatatype = pointers[9];
    info->pParameters = pointers[10];
    info->Attributes = w.Attributes;
    info->Priority = w.Priority;
    info->DefaultPriority = w.DefaultPriority;
    info->StartTime = w.StartTime;
    info->UntilTime = w.UntilTime;
    info->Status = w.Status;
    info->cJobs = w.cJobs;
    info->AveragePPM = w.AveragePPM;
    return TRUE;
  });
}

DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  try {
    auto h = sp::resolve(printer);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!needed || (!data && size)) return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (valueName) {
      const size_t n = wide::boundedLength(valueName, sp::kMaxValueNameChars);
      if (n > sp::kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
      name.assign(valueName, n);
    }
    DWORD storedType = 0;
    std::vector<uint8_t> bytes;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("SELECT type, data FROM printer_data WHERE printer = ? AND fold = ?");
      s.bind(1, h->id).bind(2, sp::key(name));
      if (!s.step()) return ERROR_FILE_NOT_FOUND;
      storedType = static_cast<DWORD>(s.integer(0));
      bytes = s.blob(1);
      return ERROR_SUCCESS;
    });
    // Not a value: the spooler loads the printer's monitor on being asked for it.
    if (e == ERROR_FILE_NOT_FOUND && wide::folded(name) == u"load language monitor") sp::loadPrinterMonitor(h->id);
    if (e != ERROR_SUCCESS) return e;
    if (type) *type = storedType;
    *needed = static_cast<DWORD>(bytes.size());
    if (size < bytes.size()) return ERROR_MORE_DATA;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return sp::guarded([&]() -> BOOL {
    auto h = sp::resolve(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level != 1 && level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::optional<sp::Printer> p;
    std::optional<sp::Job> job;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      p = sp::loadPrinter(t, h->id);
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      for (auto& j : sp::loadJobs(t, h->id))
        if (j.id == jobId) job = std::move(j);
      return job ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    if (level == 1) {
      return sp::deliver(sizeof(JOB_INFO_1W) + sp::jobInfo1StringsBytes(*p, *job), buffer, size, needed, [&] {
        sp::Packer pack(buffer, sizeof(JOB_INFO_1W));
        sp::fillJobInfo1(*p, *job, reinterpret_cast<JOB_INFO_1W*>(buffer), pack);
      });
    }
    return sp::deliver(sizeof(JOB_INFO_2W) + sp::jobStringsBytes(*p, *job), buffer, size, needed, [&] {
      sp::Packer pack(buffer, sizeof(JOB_INFO_2W));
      sp::fillJobInfo2(*p, *job, reinterpret_cast<JOB_INFO_2W*>(buffer), pack);
    });
  });
}

BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned) {
  return sp::guarded([&]() -> BOOL {
    if (returned) *returned = 0;
    auto h = sp::resolve(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed || !returned) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::optional<sp::Printer> p;
    std::vector<sp::Job> jobs;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      p = sp::loadPrinter(t, h->id);
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      jobs = sp::loadJobs(t, h->id);
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    const size_t first = std::min<size_t>(firstJob, jobs.size());
    const size_t last = std::min<size_t>(jobs.size(), first + count);
    size_t total = (last - first) * sizeof(JOB_INFO_2W);
    for (size_t i = first; i < last; ++i) total += sp::jobStringsBytes(*p, jobs[i]);
    const BOOL ok = sp::deliver(total, buffer, size, needed, [&] {
      auto* infos = reinterpret_cast<JOB_INFO_2W*>(buffer);
      sp::Packer pack(buffer, (last - first) * sizeof(JOB_INFO_2W));
      for (size_t i = first; i < last; ++i) sp::fillJobInfo2(*p, jobs[i], &infos[i - first], pack);
    });
    if (ok) *returned = static_cast<DWORD>(last - first);
    return ok;
  });
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command) {
  return sp::guarded([&]() -> BOOL {
    auto h = sp::resolve(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level > 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (command > JOB_CONTROL_LAST_PAGE_EJECTED || (level == 0 && command == 0))
      return sp::failWith(ERROR_INVALID_PARAMETER);
    std::optional<sp::JobInfo1Change> change;
    if (level != 0) {
      if (!info) return sp::failWith(ERROR_INVALID_PARAMETER);
      change.emplace();
      const DWORD bad = level == 1 ? sp::readJobChange(reinterpret_cast<const JOB_INFO_1W*>(info), jobId, &*change)
                                   : sp::readJobChange(reinterpret_cast<const JOB_INFO_2W*>(info), jobId, &*change);
      if (bad != ERROR_SUCCESS) return sp::failWith(bad);
      change->moves = level == 2;
    }
    bool removed = false;
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("SELECT status FROM jobs WHERE id = ? AND printer = ?");
      s.bind(1, int64_t{jobId}).bind(2, h->id);
      if (!s.step()) return ERROR_INVALID_PARAMETER;
      DWORD status = static_cast<DWORD>(s.integer(0));
      if (change) {
        if (change->position != JOB_POSITION_UNSPECIFIED) {
          const DWORD moved = sp::moveJob(t, h->id, jobId, change->position, change->moves);
          if (moved != ERROR_SUCCESS) return moved;
        }
        auto text = t.prepare(change->statusText.empty()
                                  ? "DELETE FROM job_status_text WHERE job = ?"
                                  : "INSERT OR REPLACE INTO job_status_text(job, text) VALUES(?, ?)");
        text.bind(1, int64_t{jobId});
        if (!change->statusText.empty()) text.bind(2, wide::toBytes(change->statusText));
        text.run();
        auto u = t.prepare(
            "UPDATE jobs SET priority = ?, document = COALESCE(?, document), user = COALESCE(?, user) WHERE id = ?");
        u.bind(1, int64_t{change->priority});
        if (change->document) u.bind(2, wide::toBytes(*change->document)); else u.bindNull(2);
        if (change->user) u.bind(3, wide::toBytes(*change->user)); else u.bindNull(3);
        u.bind(4, int64_t{jobId});
        u.run();
        if (command == 0) return ERROR_SUCCESS;
      }
      // The monitor's notes that the job left the machine change nothing
      // but the printed mark.
      if (command == JOB_CONTROL_SENT_TO_PRINTER) return ERROR_SUCCESS;
      if (command == JOB_CONTROL_LAST_PAGE_EJECTED) {
        auto u = t.prepare("UPDATE jobs SET status = status | ? WHERE id = ?");
        u.bind(1, int64_t{JOB_STATUS_PRINTED}).bind(2, int64_t{jobId});
        u.run();
        return ERROR_SUCCESS;
      }
      const bool remove =
          (command == JOB_CONTROL_CANCEL || command == JOB_CONTROL_DELETE) && !(status & JOB_STATUS_PRINTING);
      if (command == JOB_CONTROL_PAUSE) status |= JOB_STATUS_PAUSED;
      if (command == JOB_CONTROL_RESUME) status &= ~JOB_STATUS_PAUSED;
      if (command == JOB_CONTROL_RESTART) status &= ~(JOB_STATUS_ERROR | JOB_STATUS_PRINTED);
      if (command == JOB_CONTROL_CANCEL || command == JOB_CONTROL_DELETE) status |= JOB_STATUS_DELETING;
      auto u = t.prepare(remove ? "DELETE FROM jobs WHERE id = ?" : "UPDATE jobs SET status = ? WHERE id = ?");
      if (remove) {
        u.bind(1, int64_t{jobId});
        sp::forgetJobRows(t, jobId);
      } else {
        u.bind(1, int64_t{status}).bind(2, int64_t{jobId});
      }
      u.run();
      removed = remove;
      return ERROR_SUCCESS;
    });
    if (e == ERROR_SUCCESS && removed) sp::removeSpoolFile(jobId);
    if (e == ERROR_SUCCESS && (command == JOB_CONTROL_RESUME || command == JOB_CONTROL_RESTART)) sp::wakeSpooler();
    return e == ERROR_SUCCESS ? TRUE : sp::failWith(e);
  });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed) {
  return sp::guarded([&]() -> BOOL {
    if (serverName && serverName[0]) return sp::failWith(ERROR_INVALID_PARAMETER);
    if (environment && environment[0] &&
        !wide::equalsIgnoreCase(
            std::u16string_view(environment, wide::boundedLength(environment, sp::kEnvironment.size())),
            sp::kEnvironment))
      return sp::failWith(ERROR_INVALID_ENVIRONMENT);
    if (level != 1) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::string_view files = qv::platform::kDriverDirectory;
    const std::string_view dir = files.substr(0, files.rfind('\\'));
    // The driver's files go into its "3" folder; both exist on every machine.
    if (auto host = qv::platform::toHostPath(files)) {
      std::error_code ec;
      std::filesystem::create_directories(*host, ec);
    }
    const std::u16string text = wide::ascii(dir);
    return sp::deliver(sp::stringBytes(text), buffer, size, needed, [&] {
      sp::Packer pack(buffer, 0);
      pack.string(text);
    });
  });
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  try {
    auto h = sp::resolve(printer);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    if ((type != REG_SZ && type != REG_BINARY && type != REG_DWORD) || (type == REG_DWORD && size != 4) ||
        (!data && size) || size > sp::kMaxDataBytes)
      return ERROR_INVALID_PARAMETER;
    std::u16string name;
    if (valueName) {
      const size_t n = wide::boundedLength(valueName, sp::kMaxValueNameChars);
      if (n > sp::kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
      name.assign(valueName, n);
    }
    const std::vector<uint8_t> bytes(data, data + size);
    return db::transact(true, [&](db::Transaction& t) -> DWORD {
      if (!sp::loadPrinter(t, h->id)) return ERROR_INVALID_PRINTER_NAME;
      auto s = t.prepare("INSERT OR REPLACE INTO printer_data(printer, fold, name, type, data) VALUES(?, ?, ?, ?, ?)");
      s.bind(1, h->id).bind(2, sp::key(name)).bind(3, wide::toBytes(name)).bind(4, int64_t{type}).bind(5, bytes);
      s.run();
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

BOOL SetDefaultPrinterW(LPCWSTR printerName) {
  return sp::guarded([&]() -> BOOL {
    if (!printerName) return sp::failWith(ERROR_INVALID_PRINTER_NAME);
    const size_t n = wide::boundedLength(printerName, sp::kMaxPrinterNameChars);
    if (n == 0 || n > sp::kMaxPrinterNameChars) return sp::failWith(ERROR_INVALID_PRINTER_NAME);
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto id = sp::printerId(t, std::u16string_view(printerName, n));
      if (!id) return ERROR_INVALID_PRINTER_NAME;
      auto clear = t.prepare("UPDATE printers SET attributes = attributes & ~? WHERE id <> ?");
      clear.bind(1, int64_t{PRINTER_ATTRIBUTE_DEFAULT}).bind(2, *id);
      clear.run();
      auto set = t.prepare("UPDATE printers SET attributes = attributes | ? WHERE id = ?");
      set.bind(1, int64_t{PRINTER_ATTRIBUTE_DEFAULT}).bind(2, *id);
      set.run();
      return ERROR_SUCCESS;
    });
    return e == ERROR_SUCCESS ? TRUE : sp::failWith(e);
  });
}

BOOL SetDefaultPrinterA(LPCSTR printerName) {
  return sp::guarded([&]() -> BOOL {
    if (!printerName) return SetDefaultPrinterW(nullptr);
    const std::u16string name = sp::boundedWide(printerName);
    return SetDefaultPrinterW(name.c_str());
  });
}

namespace qv::platform::spooler {
namespace {

constexpr DWORD kSettableAttributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT;

// A text of a caller's record: nothing when not given, else bounded.
std::optional<std::u16string> givenText(LPCWSTR s, size_t maxChars, bool* tooLong) {
  if (!s) return std::nullopt;
  const size_t n = wide::boundedLength(s, maxChars);
  if (n > maxChars) *tooLong = true;
  return std::u16string(s, std::min(n, maxChars));
}

struct PrinterChange {
  std::optional<std::u16string> name, port, share;
  DWORD attributes = 0;
};

// The spooler refuses names it could not list or address: empty, a comma
// (the separator of its device lines) or a backslash (a server path).
bool validPrinterName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u",\\") == std::u16string::npos;
}

DWORD applyChange(db::Transaction& t, int64_t id, const PrinterChange& c, Printer& before, Printer& after) {
  auto p = loadPrinter(t, id);
  if (!p) return ERROR_INVALID_PRINTER_NAME;
  before = *p;
  after = *p;
  if (c.name) {
    if (!validPrinterName(*c.name)) return ERROR_INVALID_PRINTER_NAME;
    if (auto other = printerId(t, *c.name); other && *other != id) return ERROR_PRINTER_ALREADY_EXISTS;
    after.name = *c.name;
  }
  if (c.port) {
    auto port = t.prepare("SELECT name FROM ports WHERE fold = ?");
    port.bind(1, key(*c.port));
    if (!port.step()) return ERROR_UNKNOWN_PORT;
    after.port = wide::fromBytes(port.blob(0));
  }
  if (c.share) after.share = *c.share;
  after.attributes = (p->attributes & ~kSettableAttributes) | (c.attributes & kSettableAttributes);
  if (after.attributes & PRINTER_ATTRIBUTE_SHARED) {
    if (after.share.empty() || after.share.find_first_of(u",\\/") != std::u16string::npos)
      return ERROR_INVALID_SHARENAME;
    auto shared = t.prepare("SELECT id, share FROM printers WHERE attributes & ? AND id <> ?");
    shared.bind(1, int64_t{PRINTER_ATTRIBUTE_SHARED}).bind(2, id);
    while (shared.step())
      if (wide::folded(wide::fromBytes(shared.blob(1))) == wide::folded(after.share)) return ERROR_INVALID_SHARENAME;
  }
  if (after.attributes & PRINTER_ATTRIBUTE_DEFAULT) {
    auto clear = t.prepare("UPDATE printers SET attributes = attributes & ~? WHERE id <> ?");
    clear.bind(1, int64_t{PRINTER_ATTRIBUTE_DEFAULT}).bind(2, id);
    clear.run();
  }
  auto u = t.prepare("UPDATE printers SET fold = ?, name = ?, port = ?, share = ?, attributes = ? WHERE id = ?");
  u.bind(1, key(after.name)).bind(2, wide::toBytes(after.name)).bind(3, wide::toBytes(after.port));
  u.bind(4, wide::toBytes(after.share)).bind(5, int64_t{after.attributes}).bind(6, id);
  u.run();
  return ERROR_SUCCESS;
}

DWORD removePortStatus(const std::u16string& name) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto used = t.prepare("SELECT 1 FROM printers WHERE port = ?");
    // Printers keep the port's stored spelling.
    auto stored = t.prepare("SELECT name FROM ports WHERE fold = ?");
    stored.bind(1, key(name));
    if (!stored.step()) return ERROR_UNKNOWN_PORT;
    used.bind(1, stored.blob(0));
    if (used.step()) return ERROR_BUSY;
    for (const char* sql : {"DELETE FROM ports WHERE fold = ?", "DELETE FROM port_kinds WHERE fold = ?"}) {
      auto d = t.prepare(sql);
      d.bind(1, key(name));
      d.run();
    }
    return ERROR_SUCCESS;
  });
}

// The wide port name of an "AddPort" or "DeletePort" input, its terminator
// within the bytes given.
std::optional<std::u16string> portNameInput(const BYTE* input, DWORD size) {
  if (!input || size < sizeof(WCHAR) || size % sizeof(WCHAR)) return std::nullopt;
  std::u16string name(size / sizeof(WCHAR), u'\0');
  std::memcpy(name.data(), input, size);
  const size_t end = name.find(u'\0');
  if (end == std::u16string::npos || end == 0 || end > kMaxPrinterNameChars) return std::nullopt;
  name.resize(end);
  return name;
}

}  // namespace
}  // namespace qv::platform::spooler

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  return sp::guarded([&]() -> BOOL {
    auto h = sp::resolve(printer);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!info || command != 0) return sp::failWith(ERROR_INVALID_PARAMETER);
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return sp::failWith(ERROR_ACCESS_DENIED);
    const auto* i = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    bool tooLong = false;
    sp::PrinterChange change;
    change.name = sp::givenText(i->pPrinterName, sp::kMaxPrinterNameChars, &tooLong);
    change.port = sp::givenText(i->pPortName, sp::kMaxPrinterNameChars, &tooLong);
    change.share = sp::givenText(i->pShareName, sp::kMaxPrinterNameChars, &tooLong);
    change.attributes = i->Attributes;
    if (tooLong || (change.port && change.port->empty())) return sp::failWith(ERROR_INVALID_PARAMETER);
    sp::Printer before, after;
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      return sp::applyChange(t, h->id, change, before, after);
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    if (before.server.empty() && (before.name != after.name || before.port != after.port)) {
      if (sp::devicesValue(before.name)) {
        sp::setDevicesValue(before.name, nullptr);
        sp::setDevicesValue(after.name, &after.port);
      }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  return sp::guarded([&]() -> BOOL {
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!info) return sp::failWith(ERROR_INVALID_PARAMETER);
    const auto& a = *reinterpret_cast<const PRINTER_INFO_2A*>(info);
    std::u16string name, port, share;
    PRINTER_INFO_2W w{};
    if (a.pPrinterName) w.pPrinterName = (name = sp::boundedWide(a.pPrinterName)).data();
    if (a.pPortName) w.pPortName = (port = sp::boundedWide(a.pPortName)).data();
    if (a.pShareName) w.pShareName = (share = sp::boundedWide(a.pShareName)).data();
    w.pSecurityDescriptor = a.pSecurityDescriptor;
    w.Attributes = a.Attributes;
    return SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&w), command);
  });
}

BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE, DWORD, PDWORD outputNeeded,
              PDWORD status) {
  return sp::guarded([&]() -> BOOL {
    auto h = sp::resolve(xcv, true);
    if (!h) return sp::failWith(ERROR_INVALID_HANDLE);
    if (!dataName || !status) return sp::failWith(ERROR_INVALID_PARAMETER);
    if (outputNeeded) *outputNeeded = 0;
    const std::u16string command(dataName, wide::boundedLength(dataName, sp::kMaxValueNameChars));
    const bool add = command == u"AddPort";
    if (!add && command != u"DeletePort") {
      *status = ERROR_NOT_SUPPORTED;
      return TRUE;
    }
    if (!(h->access & SERVER_ACCESS_ADMINISTER)) {
      *status = ERROR_ACCESS_DENIED;
      return TRUE;
    }
    const auto name = sp::portNameInput(input, inputSize);
    if (!name)
      *status = ERROR_INVALID_PARAMETER;
    else if (add)
      *status = sp::addPort(*name) ? ERROR_SUCCESS : GetLastError();
    else
      *status = sp::removePortStatus(*name);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

BOOL AddPortExW(LPWSTR server, DWORD level, LPBYTE buffer, LPWSTR monitorName) {
  return sp::guarded([&]() -> BOOL {
    if (server && *server) return sp::failWith(ERROR_INVALID_NAME);
    if (level != 1) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!buffer || !monitorName) return sp::failWith(ERROR_INVALID_PARAMETER);
    const std::u16string monitor(monitorName, wide::boundedLength(monitorName, sp::kMaxPrinterNameChars));
    if (wide::folded(monitor) != wide::folded(sp::kLocalPortMonitor)) return sp::failWith(ERROR_INVALID_PARAMETER);
    const LPWSTR name = reinterpret_cast<const PORT_INFO_1W*>(buffer)->pName;
    if (!name) return sp::failWith(ERROR_INVALID_PARAMETER);
    const size_t n = wide::boundedLength(name, sp::kMaxPrinterNameChars);
    if (n > sp::kMaxPrinterNameChars) return sp::failWith(ERROR_INVALID_PARAMETER);
    return sp::addPort(std::u16string(name, n)) ? TRUE : FALSE;
  });
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD chars) {
  return sp::guarded([&]() -> BOOL {
    if (!chars) return sp::failWith(ERROR_INVALID_PARAMETER);
    std::u16string name;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("SELECT name FROM printers WHERE attributes & ? ORDER BY id LIMIT 1");
      s.bind(1, int64_t{PRINTER_ATTRIBUTE_DEFAULT});
      if (!s.step()) return ERROR_FILE_NOT_FOUND;
      name = wide::fromBytes(s.blob(0));
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return sp::failWith(e);
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *chars < needed) {
      *chars = needed;
      return sp::failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *chars = needed;
    return TRUE;
  });
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD chars) {
  return sp::guarded([&]() -> BOOL {
    if (!chars) return sp::failWith(ERROR_INVALID_PARAMETER);
    WCHAR wide[sp::kMaxPrinterNameChars + 1] = {};
    DWORD wideChars = sp::kMaxPrinterNameChars + 1;
    if (!GetDefaultPrinterW(wide, &wideChars)) return FALSE;
    const std::string name = sp::ansiOf(wide);
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *chars < needed) {
      *chars = needed;
      return sp::failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), needed);
    *chars = needed;
    return TRUE;
  });
}

namespace qv::platform::spooler {

DWORD printerRows(std::vector<PrinterRow>& rows) {
  return db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(
        "SELECT server, name, share, port, driver, comment, location, attributes, status FROM printers ORDER BY id");
    while (s.step()) {
      PrinterRow row;
      for (int c = 0; c < 7; ++c) row.strings.push_back(wide::fromBytes(s.blob(c)));
      row.attributes = static_cast<DWORD>(s.integer(7));
      row.status = static_cast<DWORD>(s.integer(8));
      rows.push_back(std::move(row));
    }
    return ERROR_SUCCESS;
  });
}

DWORD portNames(std::vector<std::u16string>& names) {
  return db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT name FROM ports ORDER BY rowid");
    while (s.step()) names.push_back(wide::fromBytes(s.blob(0)));
    return ERROR_SUCCESS;
  });
}

}  // namespace qv::platform::spooler
