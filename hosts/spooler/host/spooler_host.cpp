// The spooler host's ports and job loop.
#include "spoolhost/spooler_host.h"

#include "printer_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/machine/clock.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/sized_read.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"

namespace qv::spooler {
namespace {

namespace sp = qv::platform::spooler;

// How often an idle spooler looks for jobs, and how long it waits before
// offering again bytes the port took none of.
constexpr DWORD kIdlePollMs = 250;
constexpr DWORD kBackoffMs = 250;
// The most bytes one WritePort is offered (the monitor takes what it can):
// the spool file goes out in blocks, and a deleted job stops after the block
// in hand.
constexpr DWORD kMaxOfferBytes = 1u << 16;
// Between blocks a job is checked for deletion at most this often (platform
// clock): each check reads the job from the machine's store, which a printer
// that takes blocks as fast as they come would otherwise pay for every
// block. A block the port is slow to take is always followed by a check.
constexpr DWORD kDeletionCheckMs = 100;

constexpr DWORD kNotRunnable =
    JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_DELETING | JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING;

std::u16string folded(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

std::string narrow(std::u16string_view s) { return qv::platform::utf16ToUtf8(s).value_or("?"); }

// Why a job is not printed now, for a person.
std::string whyNotRunnable(DWORD status, DWORD id, const char16_t* text) {
  if (status & JOB_STATUS_DELETING) return "it is being deleted";
  if (status & JOB_STATUS_PRINTING) return "it is printing";
  if (status & JOB_STATUS_SPOOLING) return "it is still being spooled";
  if (status & JOB_STATUS_PAUSED) return "it is paused";
  const std::string why = text && *text ? ": " + narrow(text) : "";
  return "it failed" + why + " (qvadmin restart " + std::to_string(id) + " prints it again)";
}

std::vector<uint8_t> jobsOf(HANDLE printer, DWORD* returned) {
  std::vector<uint8_t> buffer;
  if (!platform::readJobList(printer, buffer, returned)) *returned = 0;
  return buffer;
}

// How a simulated printer's verdict begins on a document it could not read,
// and on one it could not keep whole (its disk full).
constexpr std::string_view kUndecodable = "undecodable: ";
constexpr std::string_view kNotKept = "failed: ";

// Why a printer's verdict means the job did not print; nothing when it printed
// (or the printer has no verdict to give).
std::optional<std::string> whyNotPrinted(const std::optional<std::string>& verdict) {
  if (!verdict) return std::nullopt;
  if (verdict->rfind(kUndecodable, 0) == 0)
    return "the printer could not decode it (" + verdict->substr(kUndecodable.size()) + ")";
  if (verdict->rfind(kNotKept, 0) == 0)
    return "the printer could not keep it whole (" + verdict->substr(kNotKept.size()) + ")";
  return std::nullopt;
}

bool setStatusText(HANDLE printer, DWORD job, std::u16string text) {
  std::vector<uint8_t> block;
  if (!platform::readJobRecord(printer, job, 1, block)) return false;
  auto* info = reinterpret_cast<JOB_INFO_1W*>(block.data());
  info->pStatus = text.data();
  info->Position = JOB_POSITION_UNSPECIFIED;
  return SetJobW(printer, job, 1, block.data(), 0);
}

// A job printed again (qvadmin restart) starts without the words of its
// last attempt, which said why that one failed.
void clearStatusText(HANDLE printer, DWORD job) {
  std::vector<uint8_t> block;
  if (!platform::readJobRecord(printer, job, 1, block)) return;
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(block.data());
  if (info->pStatus && *info->pStatus) setStatusText(printer, job, u"");
}

// How a job ended is written to the queue again and again while the
// machine's store has no room for it (its disk full): dropped, the job
// would stay marked printing for good, and one written half would be
// printed again or lost. `write` is true once its writes were taken, or the
// job is gone. False when another failure or the host's stop comes first;
// a job left marked printing is printed again by the next start.
bool storeOutcome(DWORD jobId, const std::atomic<bool>& stop, const std::function<bool()>& write) {
  bool told = false;
  while (!write()) {
    if (GetLastError() != ERROR_DISK_FULL) return false;
    if (!told)
      std::fprintf(stderr, "qvspooler: the queue cannot take how job %u ended (%s); it is written once it can\n",
                   jobId, qv::platform::errorText(GetLastError()).c_str());
    told = true;
    if (stop) return false;
    Sleep(kIdlePollMs);
  }
  if (told) std::fprintf(stderr, "qvspooler: the queue took how job %u ended\n", jobId);
  return true;
}

// Each local printer that opens, with its jobs in queue order.
template <typename Visit>
void forEachQueue(Visit visit) {
  for (const PrinterRow& p : localPrinters()) {
    std::u16string name = p.name;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) continue;
    DWORD returned = 0;
    const std::vector<uint8_t> buffer = jobsOf(h, &returned);
    visit(p, h, std::span(reinterpret_cast<const JOB_INFO_2W*>(buffer.data()), returned));
    ClosePrinter(h);
  }
}

// A job left spooling by a program that ended (killed, or its disk full)
// never completes: it goes with its partial spool file, which would
// otherwise hold its space for ever.
bool removedAbandoned(HANDLE printer, const JOB_INFO_2W& job, const PrinterRow& p) {
  if (!(job.Status & JOB_STATUS_SPOOLING) || !sp::spoolWriterGone(job.JobId)) return false;
  // A writer lets go of its file only after the job's status has changed,
  // so a job still spooling now, read after the file was found free, has
  // no writer (the walk's list may be older than the writer's last step).
  std::vector<uint8_t> now;
  if (!platform::readJobRecord(printer, job.JobId, 1, now) ||
      !(reinterpret_cast<const JOB_INFO_1W*>(now.data())->Status & JOB_STATUS_SPOOLING))
    return false;
  if (!SetJobW(printer, job.JobId, 0, nullptr, JOB_CONTROL_DELETE)) return false;
  std::fprintf(stderr, "qvspooler: job %u of printer %s was left spooling by a program that ended; removed\n",
               job.JobId, narrow(p.name).c_str());
  return true;
}

}  // namespace

struct SpoolerHost::Monitor {
  HMODULE module = nullptr;
  LPMONITOR2 table = nullptr;
  HANDLE handle = nullptr;
  MONITORREG reg{};
  MONITORINIT init{};
  ~Monitor() {
    if (module) FreeLibrary(module);
  }
};

struct SpoolerHost::OpenPort {
  std::u16string name;
  std::u16string printer, monitorModule;  // opened for, through (empty: the port monitor alone)
  const MONITOR2* table = nullptr;  // the language monitor's, or the port monitor's
  HANDLE handle = nullptr;
  std::atomic<bool> closed{false};
};

struct SpoolerHost::JobRef {
  DWORD id = 0;
  std::u16string printer, port, document;
};

SpoolerHost::SpoolerHost(SpoolerOptions options) : options_(std::move(options)) {
  for (const std::string& e : options_.dropEntries) portMonitor_.dropEntry(e);
  if (options_.failStarts) portMonitor_.failStarts(options_.failStarts, options_.failError);
  if (!options_.traceFile.empty()) portMonitor_.traceToFile(options_.traceFile);
}

SpoolerHost::~SpoolerHost() { closeAll(); }

bool SpoolerHost::start(std::string* error) {
  const std::vector<PrinterRow> printers = localPrinters();
  if (printers.empty()) {
    *error = "the machine has no printer";
    return false;
  }
  for (const PrinterRow& p : printers)
    if (!openPort(p, error)) return false;
  recoverJobs();
  if (!options_.once) wake_ = sp::SpoolerWake::listen();
  return true;
}

void SpoolerHost::recoverJobs() {
  // Only one spooler runs on the machine, so a job marked printing was left
  // so by one that ended in the middle of it: a deleted one goes now, any
  // other prints again from its start.
  forEachQueue([](const PrinterRow&, HANDLE h, std::span<const JOB_INFO_2W> jobs) {
    for (const JOB_INFO_2W& j : jobs) {
      if (!(j.Status & JOB_STATUS_PRINTING)) continue;
      sp::setJobStatus(j.JobId, j.Status & ~(JOB_STATUS_PRINTING | JOB_STATUS_OFFLINE));
      if (j.Status & JOB_STATUS_DELETING) SetJobW(h, j.JobId, 0, nullptr, JOB_CONTROL_DELETE);
    }
  });
}

void SpoolerHost::reportSkipped(DWORD id, const std::string& printer, const std::string& why) {
  if (!options_.once || !skipped_.insert(id).second) return;
  std::fprintf(stderr, "qvspooler: job %u of printer %s is skipped: %s\n", id, printer.c_str(), why.c_str());
}

void SpoolerHost::serveMonitorLoads() {
  const std::vector<int64_t> requests = sp::pendingMonitorLoads();
  if (requests.empty()) return;
  // A printer added since the start gets its port now, and one whose driver
  // has another monitor since gets its port through that one; one that
  // cannot be opened is named and the others go on. Jobs run on this
  // thread, so none is using a port now.
  for (const PrinterRow& p : localPrinters()) {
    std::string error;
    if (!openPort(p, &error, true)) std::fprintf(stderr, "qvspooler: %s\n", error.c_str());
  }
  sp::finishMonitorLoads(requests);
}

SpoolerHost::Monitor* SpoolerHost::monitorFor(const std::u16string& moduleName, const PrinterRow& p,
                                              std::string* error) {
  auto& slot = monitors_[moduleName];
  if (slot) return slot.get();
  auto m = std::make_unique<Monitor>();
  m->module = LoadLibraryW(moduleName.c_str());
  // The export's own type goes through the generic one, as Windows callers cast it.
  auto init = m->module ? reinterpret_cast<InitializePrintMonitor2Fn>(reinterpret_cast<void (*)()>(
                              GetProcAddress(m->module, "InitializePrintMonitor2")))
                        : nullptr;
  if (!init) {
    *error = "cannot load the monitor " + narrow(moduleName) + " of printer " + narrow(p.name) + ": " +
             qv::platform::moduleLoadError(GetLastError());
    monitors_.erase(moduleName);
    return nullptr;
  }
  m->reg.cbSize = sizeof(MONITORREG);
  m->init = {sizeof(MONITORINIT), this, nullptr, &m->reg, TRUE, nullptr};
  m->table = init(&m->init, &m->handle);
  if (!m->table) {
    *error = "the monitor " + narrow(moduleName) + " refused to start";
    monitors_.erase(moduleName);
    return nullptr;
  }
  slot = std::move(m);
  return slot.get();
}

bool SpoolerHost::openPort(const PrinterRow& p, std::string* error, bool reopen) {
  std::u16string moduleName;
  if (!options_.monitorOverride.empty()) {
    moduleName = qv::platform::utf8ToUtf16(options_.monitorOverride);
  } else if (auto m = sp::driverMonitorModule(p.driver)) {
    moduleName = *m;
  }
  OpenPort* old = nullptr;
  {
    const std::u16string portKey = folded(p.port);
    std::lock_guard<std::mutex> lock(portsMutex_);
    if (closing_) return true;
    const auto it = ports_.find(portKey);
    if (it != ports_.end()) {
      // A port is opened for the first of its printers; the others share it
      // as it is.
      if (!reopen || folded(it->second->printer) != folded(p.name) ||
          folded(it->second->monitorModule) == folded(moduleName))
        return true;
      old = it->second.get();
    }
  }
  if (old) {
    closePort(*old);
    std::lock_guard<std::mutex> lock(portsMutex_);
    const auto it = ports_.find(folded(p.port));
    replaced_.push_back(std::move(it->second));
    ports_.erase(it);
  }
  Monitor* monitor = nullptr;
  if (!moduleName.empty() && !(monitor = monitorFor(moduleName, p, error))) return false;
  auto port = std::make_unique<OpenPort>();
  port->name = p.port;
  port->printer = p.name;
  port->monitorModule = moduleName;
  std::u16string portName = p.port, printerName = p.name;
  BOOL ok = FALSE;
  if (monitor) {
    port->table = monitor->table;
    ok = monitor->table->pfnOpenPortEx &&
         monitor->table->pfnOpenPortEx(monitor->handle, portMonitor_.handle(), portName.data(), printerName.data(),
                                       &port->handle, portMonitor_.table());
  } else {
    port->table = portMonitor_.table();
    ok = port->table->pfnOpenPort && port->table->pfnOpenPort(portMonitor_.handle(), portName.data(), &port->handle);
  }
  if (!ok) {
    *error = "cannot open port " + narrow(p.port) + " of printer " + narrow(p.name) + " (" +
             qv::platform::errorText(GetLastError()) + ")";
    return false;
  }
  OpenPort& opened = *port;
  bool late = false;
  {
    std::lock_guard<std::mutex> lock(portsMutex_);
    late = closing_;
    ports_[folded(p.port)] = std::move(port);
  }
  if (late) closePort(opened);  // opened while the host was closing its ports
  return true;
}

void SpoolerHost::closeAll() {
  // The ports stay listed: a job in progress on another thread still holds
  // its entry, and its calls on the closed handle fail.
  // ClosePort can wait for the job thread, so it is called outside the lock.
  std::vector<OpenPort*> open;
  {
    std::lock_guard<std::mutex> lock(portsMutex_);
    closing_ = true;
    for (auto& [key, port] : ports_) open.push_back(port.get());
  }
  for (OpenPort* port : open) closePort(*port);
}

void SpoolerHost::closePort(OpenPort& port) {
  if (port.handle && port.table->pfnClosePort && !port.closed.exchange(true)) port.table->pfnClosePort(port.handle);
}

bool SpoolerHost::nextJob(JobRef* job) {
  bool found = false;
  std::set<DWORD> queued;
  forEachQueue([&](const PrinterRow& p, HANDLE h, std::span<const JOB_INFO_2W> jobs) {
    const bool open = portOpen(p.port);
    for (const JOB_INFO_2W& j : jobs) queued.insert(j.JobId);
    for (const JOB_INFO_2W& j : jobs) {
      if (removedAbandoned(h, j, p)) continue;
      if (!open) {
        reportSkipped(j.JobId, narrow(p.name), "its port " + narrow(p.port) + " is not open");
        continue;
      }
      if (j.Status & kNotRunnable) {
        reportSkipped(j.JobId, narrow(p.name), whyNotRunnable(j.Status, j.JobId, j.pStatus));
        continue;
      }
      if (!found || j.JobId < job->id) {
        *job = {j.JobId, p.name, p.port, j.pDocument ? j.pDocument : u""};
        found = true;
      }
      break;  // the printer's first runnable job
    }
  });
  // A job left in error went from the queue otherwise (cancelled, say).
  for (auto it = leftInError_.begin(); it != leftInError_.end();) {
    if (queued.count(it->first)) {
      ++it;
      continue;
    }
    tellRemoved(it->second, it->first);
    it = leftInError_.erase(it);
  }
  return found;
}

void SpoolerHost::tellRemoved(const std::u16string& portKey, DWORD jobId) {
  HANDLE handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(portsMutex_);
    const auto it = ports_.find(portKey);
    if (it == ports_.end() || it->second->closed) return;
    handle = it->second->handle;
  }
  portMonitor_.jobRemoved(handle, jobId);
}

void SpoolerHost::run(const std::atomic<bool>& stop) {
  while (!stop) {
    serveMonitorLoads();
    JobRef job;
    if (!nextJob(&job)) {
      if (options_.once) return;
      if (wake_)
        wake_->wait(kIdlePollMs);
      else
        Sleep(kIdlePollMs);
      continue;
    }
    printJob(job, stop);
  }
}

bool SpoolerHost::portOpen(std::u16string_view port) {
  std::lock_guard<std::mutex> lock(portsMutex_);
  return ports_.count(folded(port)) != 0;
}

void SpoolerHost::printJob(const JobRef& job, const std::atomic<bool>& stop) {
  OpenPort* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(portsMutex_);
    found = ports_.at(folded(job.port)).get();
  }
  OpenPort& port = *found;
  std::u16string printerName = job.printer;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) return;
  auto status = [&]() -> std::optional<DWORD> {
    std::vector<uint8_t> b;
    if (!platform::readJobRecord(printer, job.id, 2, b)) return std::nullopt;
    return reinterpret_cast<const JOB_INFO_2W*>(b.data())->Status;
  };
  auto deleted = [&] {
    const auto s = status();
    return !s || (*s & JOB_STATUS_DELETING);
  };
  DWORD lastCheck = GetTickCount() - kDeletionCheckMs;
  auto deletedSinceCheck = [&] {
    const DWORD now = GetTickCount();
    if (now - lastCheck < kDeletionCheckMs) return false;
    lastCheck = now;
    return deleted();
  };
  std::optional<sp::SpoolFileReader> data = sp::SpoolFileReader::open(job.id);
  const std::optional<DWORD> before = status();
  if (!data || !before) {
    if (before) sp::setJobStatus(job.id, *before | JOB_STATUS_ERROR);
    ClosePrinter(printer);
    return;
  }
  if (stop || port.closed) {
    ClosePrinter(printer);
    return;
  }
  leftInError_.erase(job.id);
  clearStatusText(printer, job.id);
  sp::setJobStatus(job.id, *before | JOB_STATUS_PRINTING);
  std::u16string document = job.document, datatype = u"RAW";
  DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
  // The host's own calls go into the port monitor's trace too, marked, so a
  // test sees what each of them became below the language monitor.
  auto traced = [&](const char* entry, DWORD bytes, DWORD done, BOOL result) {
    portMonitor_.record({std::string("spooler:") + entry, port.name, bytes, done, result,
                         result ? ERROR_SUCCESS : GetLastError()});
    return result;
  };
  // While the printer is away the queue says the job waits for it.
  auto markOffline = [&](bool away) {
    if (const auto s = status())
      sp::setJobStatus(job.id, away ? (*s | JOB_STATUS_OFFLINE) : (*s & ~JOB_STATUS_OFFLINE));
  };
  auto startDoc = [&] {
    return traced("StartDocPort", 0, 0,
                  port.table->pfnStartDocPort(port.handle, printerName.data(), job.id, 1,
                                              reinterpret_cast<LPBYTE>(&info)));
  };
  if (!startDoc()) {
    std::fprintf(stderr, "qvspooler: job %u could not start on %s (%s); it waits for a restart\n", job.id,
                 narrow(job.port).c_str(), qv::platform::errorText(GetLastError()).c_str());
    storeOutcome(job.id, stop, [&] {
      const auto s = status();
      return !s || sp::setJobStatus(job.id, (*s & ~JOB_STATUS_PRINTING) | JOB_STATUS_ERROR);
    });
    ClosePrinter(printer);
    return;
  }
  // The file goes to the port a block at a time, each offered until the
  // port took it all; a job deleted meanwhile stops at the next offer.
  std::vector<uint8_t> block(kMaxOfferBytes);
  bool allSent = false;
  bool gone = false;
  bool peerLost = false;
  while (!stop && !(gone = deletedSinceCheck())) {
    const std::optional<size_t> read = data->read(block.data(), block.size());
    if (!read) break;
    if (*read == 0) {
      allSent = true;
      break;
    }
    size_t offset = 0;
    while (offset < *read && !stop) {
      const DWORD offer = static_cast<DWORD>(*read - offset);
      DWORD written = 0;
      const BOOL ok = port.table->pfnWritePort(port.handle, block.data() + offset, offer, &written);
      const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      traced("WritePort", offer, written, ok);
      offset += std::min(written, offer);
      // A language monitor reports a broken connection as a write of
      // nothing that succeeded, so the port itself is asked too.
      if (written == 0 && ((!ok && error == ERROR_FILE_NOT_FOUND) || portMonitor_.printerGone(port.handle))) {
        peerLost = true;
        break;
      }
      if (written == 0) {
        if ((gone = deleted())) break;
        Sleep(kBackoffMs);
      }
    }
    // The printer went away in the middle of the job: what it had is lost
    // with it, so the job starts again from its first byte once the port
    // reaches the printer again, instead of offering the rest to nobody for
    // ever. The document is ended only then: a monitor flushing a job into
    // a port that leads nowhere takes that for a printing failure and
    // deletes the job, and one asked to start a document there asks about
    // the communication at every attempt.
    if (peerLost) {
      std::fprintf(stderr,
                   "qvspooler: the printer on %s went away during job %u; it prints again from its start once the "
                   "printer answers\n",
                   narrow(job.port).c_str(), job.id);
      markOffline(true);
      bool back = false;
      while (!stop && !(gone = deleted()) && !(back = portMonitor_.reachAgain(port.handle))) Sleep(kIdlePollMs);
      // A status reader that met the lost connection probes the printer and,
      // once the flush below has begun, would take its failure for the
      // printer's: it is let see the new connection first.
      while (back && !stop && !(gone = deleted()) && !portMonitor_.readSinceReached(port.handle)) Sleep(kBackoffMs);
      markOffline(false);
      traced("EndDocPort", 0, 0, port.table->pfnEndDocPort(port.handle));
      bool restarted = false;
      while (back && !stop && !(gone = deleted())) {
        if (portMonitor_.reachAgain(port.handle) && (restarted = startDoc())) break;
        Sleep(kIdlePollMs);
      }
      if (!restarted) break;
      data = sp::SpoolFileReader::open(job.id);
      if (!data) break;
      peerLost = false;
      continue;
    }
    if (gone || offset < *read) break;
  }
  if (peerLost) {
    // Stopped or deleted while the printer was away: its document was ended
    // above.
    finishJob(printer, job, gone, stop);
    ClosePrinter(printer);
    return;
  }
  traced("EndDocPort", 0, 0, port.table->pfnEndDocPort(port.handle));
  // A printer that could not read the job, or keep it whole, says so: the
  // job then stays in the queue in error, its status saying why, instead of
  // leaving it as if it had printed; a restart prints it again whole.
  if (allSent && !stop && !deleted()) {
    const std::optional<std::string> why = whyNotPrinted(
        portMonitor_.printerVerdict(port.handle, job.id, [&] { return !stop && !deleted(); }));
    if (why) {
      std::fprintf(stderr, "qvspooler: job %u on %s did not print: %s; it stays in the queue in error\n", job.id,
                   narrow(job.port).c_str(), why->c_str());
      const std::u16string text = qv::platform::utf8ToUtf16(*why);
      bool kept = false;
      storeOutcome(job.id, stop, [&] {
        const auto s = status();
        kept = s && setStatusText(printer, job.id, text) &&
               sp::setJobStatus(job.id, (*s & ~(JOB_STATUS_PRINTING | JOB_STATUS_PRINTED)) | JOB_STATUS_ERROR);
        return !s || kept;
      });
      if (kept) leftInError_[job.id] = folded(job.port);
      ClosePrinter(printer);
      return;
    }
  }
  finishJob(printer, job, allSent || gone || deleted(), stop);
  ClosePrinter(printer);
}

void SpoolerHost::finishJob(HANDLE printer, const JobRef& job, bool finished, const std::atomic<bool>& stop) {
  bool removed = false;
  storeOutcome(job.id, stop, [&] {
    std::vector<uint8_t> b;
    if (!platform::readJobRecord(printer, job.id, 1, b)) return true;
    const DWORD s = reinterpret_cast<const JOB_INFO_1W*>(b.data())->Status;
    if ((s & JOB_STATUS_PRINTING) && !sp::setJobStatus(job.id, s & ~JOB_STATUS_PRINTING)) return false;
    return !finished || (removed = SetJobW(printer, job.id, 0, nullptr, JOB_CONTROL_DELETE));
  });
  if (removed) tellRemoved(folded(job.port), job.id);
}

}  // namespace qv::spooler
