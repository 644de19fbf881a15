// The machine's administration of ports, printers and jobs, outside any
// printer handle: what qvadmin, the hosts and the tests set up, and the
// job rows the document calls add and drop.
#include "platform/spooler.h"

#include <ctime>
#include <functional>
#include <new>

#include "machine/machine_db.h"
#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spool_files.h"
#include "platform/registry.h"
#include "winspool/spooler_events.h"
#include "winspool/spooler_handles.h"
#include "winspool/spooler_store.h"

namespace qv::platform::spooler {
namespace {

namespace wide = qv::platform::wide;

bool admin(const std::function<DWORD(db::Transaction&)>& body) {
  try {
    const DWORD e = db::transact(true, body);
    SetLastError(e);
    return e == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

}  // namespace

bool addPort(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxPrinterNameChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return admin([&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT OR IGNORE INTO ports(fold, name) VALUES(?, ?)");
    s.bind(1, key(name)).bind(2, wide::toBytes(name));
    s.run();
    return t.changes() ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
  });
}

bool addPrinter(const PrinterSpec& p) {
  if (p.name.empty() || p.name.size() > kMaxPrinterNameChars) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  if (!p.devmode.empty() && p.devmode.size() < sizeof(DEVMODEW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool added = admin([&](db::Transaction& t) -> DWORD {
    auto port = t.prepare("SELECT 1 FROM ports WHERE fold = ?");
    port.bind(1, key(p.port));
    if (!port.step()) return ERROR_INVALID_PARAMETER;
    if (printerId(t, p.name)) return ERROR_ALREADY_EXISTS;
    auto s = t.prepare(
        "INSERT INTO printers(fold, name, server, share, port, driver, comment, location, attributes, status, devmode)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, key(p.name)).bind(2, wide::toBytes(p.name)).bind(3, wide::toBytes(p.serverName));
    s.bind(4, wide::toBytes(p.shareName)).bind(5, wide::toBytes(p.port)).bind(6, wide::toBytes(p.driver));
    s.bind(7, wide::toBytes(p.comment)).bind(8, wide::toBytes(p.location));
    s.bind(9, int64_t{p.attributes}).bind(10, int64_t{p.status}).bind(11, p.devmode);
    s.run();
    return ERROR_SUCCESS;
  });
  // The driver's UI library names and fills the new printer's store.
  if (added) {
    raisePrinterInitialize(p.name, p.driver);
    SetLastError(ERROR_SUCCESS);
  }
  return added;
}

bool deletePrinter(const std::u16string& name) {
  return admin([&](db::Transaction& t) -> DWORD {
    auto id = printerId(t, name);
    if (!id) return ERROR_INVALID_PRINTER_NAME;
    for (const char* sql : {"DELETE FROM jobs WHERE printer = ?", "DELETE FROM printer_data WHERE printer = ?",
                            "DELETE FROM printers WHERE id = ?"}) {
      auto s = t.prepare(sql);
      s.bind(1, *id);
      s.run();
    }
    return ERROR_SUCCESS;
  });
}

bool setPrinterAttributes(const std::u16string& printer, DWORD set, DWORD clear) {
  return admin([&](db::Transaction& t) -> DWORD {
    auto id = printerId(t, printer);
    if (!id) return ERROR_INVALID_PRINTER_NAME;
    auto s = t.prepare("UPDATE printers SET attributes = (attributes & ~?) | ? WHERE id = ?");
    s.bind(1, int64_t{clear}).bind(2, int64_t{set}).bind(3, *id);
    s.run();
    return ERROR_SUCCESS;
  });
}

bool setPrinterData(const std::u16string& printer, const std::u16string& valueName, DWORD type,
                    const std::vector<uint8_t>& data) {
  if ((type != REG_SZ && type != REG_BINARY && type != REG_DWORD) || (type == REG_DWORD && data.size() != 4) ||
      valueName.size() > kMaxValueNameChars || data.size() > kMaxDataBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return admin([&](db::Transaction& t) -> DWORD {
    auto id = printerId(t, printer);
    if (!id) return ERROR_INVALID_PRINTER_NAME;
    auto s = t.prepare("INSERT OR REPLACE INTO printer_data(printer, fold, name, type, data) VALUES(?, ?, ?, ?, ?)");
    s.bind(1, *id).bind(2, key(valueName)).bind(3, wide::toBytes(valueName)).bind(4, int64_t{type}).bind(5, data);
    s.run();
    return ERROR_SUCCESS;
  });
}

std::optional<DWORD> addJob(const std::u16string& printer, const JobSpec& job) {
  std::optional<DWORD> id;
  const bool ok = admin([&](db::Transaction& t) -> DWORD {
    auto pid = printerId(t, printer);
    if (!pid) return ERROR_INVALID_PRINTER_NAME;
    auto s = t.prepare(
        "INSERT INTO jobs(printer, document, user, machine, datatype, status, priority, total_pages, size, submitted)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, *pid).bind(2, wide::toBytes(job.document)).bind(3, wide::toBytes(job.user));
    s.bind(4, wide::toBytes(job.machine)).bind(5, wide::toBytes(job.datatype)).bind(6, int64_t{job.status});
    s.bind(7, int64_t{job.priority}).bind(8, int64_t{job.totalPages}).bind(9, int64_t{job.size});
    s.bind(10, static_cast<int64_t>(std::time(nullptr)));
    s.run();
    id = static_cast<DWORD>(t.lastInsertId());
    // Held before the job is seen, so nobody takes it for one left behind.
    if ((job.status & JOB_STATUS_SPOOLING) && !holdSpoolFile(*id)) return GetLastError();
    return ERROR_SUCCESS;
  });
  if (!ok && id) {
    const DWORD e = GetLastError();
    removeSpoolFile(*id);
    SetLastError(e);
  }
  return ok ? id : std::nullopt;
}

bool setJobStatus(DWORD jobId, DWORD status) {
  const bool changed = admin([&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("UPDATE jobs SET status = ? WHERE id = ?");
    s.bind(1, int64_t{status}).bind(2, int64_t{jobId});
    s.run();
    return t.changes() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  });
  // A job done spooling may be the one an idle host waits for.
  if (changed) wakeSpooler();
  return changed;
}

bool setJobDevmode(DWORD jobId, const std::vector<uint8_t>& devmode) {
  return admin([&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT OR REPLACE INTO job_devmode(job, devmode) VALUES(?, ?)");
    s.bind(1, int64_t{jobId}).bind(2, devmode);
    s.run();
    return ERROR_SUCCESS;
  });
}

bool removeJob(DWORD jobId) {
  const bool removed = admin([&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("DELETE FROM jobs WHERE id = ?");
    s.bind(1, int64_t{jobId});
    s.run();
    if (!t.changes()) return ERROR_INVALID_PARAMETER;
    forgetJobRows(t, jobId);
    return ERROR_SUCCESS;
  });
  if (removed) removeSpoolFile(jobId);
  return removed;
}

}  // namespace qv::platform::spooler
