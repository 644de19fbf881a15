// Reading printer data "Load Language Monitor" asks the running spooler host
// to open the printer's port through its language monitor: a request row the
// host serves between jobs, and removes once served. The reader waits for it
// a while, so a retry that follows finds the monitor's pipe; a host busy
// with a job longer than that (a dialog open) serves it after the job, so
// that the printer's jobs queued meanwhile print.
#include "machine/monitor_loads.h"

#include <new>

#include "machine/machine_db.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spooler_admin.h"

namespace qv::platform::spooler {
namespace {

namespace db = qv::platform::db;

// A host between two blocks of a long job serves the request late; a host
// that died leaves it unserved.
constexpr DWORD kServeWaitMs = 10000;
constexpr DWORD kPollMs = 50;

}  // namespace

void loadPrinterMonitor(int64_t printer) {
  if (!spoolerRuns()) return;
  int64_t request = 0;
  if (db::transact(true, [&](db::Transaction& t) -> DWORD {
        t.prepare("INSERT INTO monitor_loads(printer) VALUES(?)").bind(1, printer).run();
        request = t.lastInsertId();
        return ERROR_SUCCESS;
      }) != ERROR_SUCCESS)
    return;
  wakeSpooler();
  const clock::Timeout end(kServeWaitMs);
  while (!end.expired() && spoolerRuns()) {
    bool done = false;
    db::transact(false, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("SELECT done FROM monitor_loads WHERE id = ?");
      s.bind(1, request);
      done = !s.step() || s.integer(0) != 0;
      return ERROR_SUCCESS;
    });
    if (done) break;
    Sleep(kPollMs);
  }
}

std::vector<int64_t> pendingMonitorLoads() {
  std::vector<int64_t> ids;
  try {
    db::transact(false, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("SELECT id FROM monitor_loads WHERE done = 0 ORDER BY id");
      while (s.step()) ids.push_back(s.integer(0));
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    ids.clear();
  }
  return ids;
}

void finishMonitorLoads(const std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    for (int64_t id : ids) t.prepare("DELETE FROM monitor_loads WHERE id = ?").bind(1, id).run();
    return ERROR_SUCCESS;
  });
}

}  // namespace qv::platform::spooler
