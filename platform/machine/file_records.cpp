// The machine's records of its files: in-use marks, creation times and the
// pending moves, each a table of the machine's database keyed by host path.
#include "machine/file_records.h"

#include <cstdint>

#include "machine/test_hooks.h"
#include "machine/machine.h"
#include "machine/machine_db.h"

namespace qv::platform::files {
namespace {

std::vector<uint8_t> pathKey(const std::string& host) { return {host.begin(), host.end()}; }

bool onMachine(const std::string& host) {
  const std::optional<std::string> root = machineRootIfChosen();
  return root && host.size() > root->size() && host.compare(0, root->size(), *root) == 0;
}

}  // namespace

bool isInUseHost(const std::string& hostPath) {
  bool found = false;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT 1 FROM files_in_use WHERE path = ?");
    s.bind(1, pathKey(hostPath));
    found = s.step();
    return ERROR_SUCCESS;
  });
  return found;
}

void moveInUseMark(const std::string& fromHost, const std::string& toHost) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT 1 FROM files_in_use WHERE path = ?");
    s.bind(1, pathKey(fromHost));
    const bool marked = s.step();
    auto drop = t.prepare("DELETE FROM files_in_use WHERE path = ? OR path = ?");
    drop.bind(1, pathKey(fromHost)).bind(2, pathKey(toHost));
    drop.run();
    if (marked && !toHost.empty()) {
      auto add = t.prepare("INSERT INTO files_in_use(path) VALUES(?)");
      add.bind(1, pathKey(toHost));
      add.run();
    }
    return ERROR_SUCCESS;
  });
}

bool markInUseHost(const std::string& hostPath, bool inUse) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto s = t.prepare(inUse ? "INSERT OR IGNORE INTO files_in_use(path) VALUES(?)"
                                    : "DELETE FROM files_in_use WHERE path = ?");
           s.bind(1, pathKey(hostPath));
           s.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}


std::map<std::string, FILETIME> recordedCreationTimes(const std::string& hostFolder) {
  std::map<std::string, FILETIME> times;
  std::string folder = hostFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!onMachine(folder)) return times;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT path, time FROM file_times");
    while (s.step()) {
      const std::vector<uint8_t> raw = s.blob(0);
      const std::string path(raw.begin(), raw.end());
      if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) continue;
      const std::string name = path.substr(folder.size());
      if (name.find('/') != std::string::npos) continue;
      const auto v = static_cast<uint64_t>(s.integer(1));
      times[name] = {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    }
    return ERROR_SUCCESS;
  });
  return times;
}

void moveCreationTime(const std::string& fromHost, const std::string& toHost) {
  if (!onMachine(fromHost)) return;
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto drop = t.prepare("DELETE FROM file_times WHERE path = ?");
    drop.bind(1, pathKey(toHost));
    drop.run();
    auto s = t.prepare(toHost.empty() || !onMachine(toHost) ? "DELETE FROM file_times WHERE path = ?"
                                                              : "UPDATE file_times SET path = ? WHERE path = ?");
    if (toHost.empty() || !onMachine(toHost)) {
      s.bind(1, pathKey(fromHost));
    } else {
      s.bind(1, pathKey(toHost)).bind(2, pathKey(fromHost));
    }
    s.run();
    return ERROR_SUCCESS;
  });
}

bool recordCreationTime(const std::string& host, FILETIME created) {
  if (!onMachine(host)) return false;
  const auto v = static_cast<int64_t>(uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime);
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto s = t.prepare("INSERT OR REPLACE INTO file_times(path, time) VALUES(?, ?)");
           s.bind(1, pathKey(host)).bind(2, v);
           s.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

namespace {

std::vector<PendingMove> pendingMoves() {
  std::vector<PendingMove> moves;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT source, target FROM pending_moves ORDER BY id");
    while (s.step()) {
      const auto from = s.blob(0), to = s.blob(1);
      moves.push_back({std::string(from.begin(), from.end()), std::string(to.begin(), to.end())});
    }
    return ERROR_SUCCESS;
  });
  return moves;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().pendingMoves = &pendingMoves, true);

}  // namespace

DWORD schedulePendingMove(const std::string& from, const std::string& to) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO pending_moves(source, target) VALUES(?, ?)");
    s.bind(1, pathKey(from)).bind(2, pathKey(to));
    s.run();
    return ERROR_SUCCESS;
  });
}

}  // namespace qv::platform::files
