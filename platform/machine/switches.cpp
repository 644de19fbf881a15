#include "machine/switches.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <optional>
#include <string>

#include "machine/machine.h"
#include "machine/machine_db.h"
#include "machine/run_folder.h"
#include "platform/lasterror.h"

namespace qv::platform::switches {
namespace {

// A machine on which no switch was ever set (every machine but a test's)
// says so by a missing file, so that a host that reads a switch at every
// write of its files pays a look at a file, not a store transaction.
constexpr char kMarker[] = "/switches.set";
constexpr char kDiskFullMarker[] = "/disk.full";

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool mark(const char* marker) {
  const std::optional<std::string> run = run::folder();
  if (!run) return false;
  const int fd = ::open((*run + marker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool markSet() { return mark(kMarker); }

int64_t read(db::Transaction& t, std::string_view name) {
  auto s = t.prepare("SELECT value FROM machine_switches WHERE name = ?");
  s.bind(1, name);
  return s.step() ? s.integer(0) : 0;
}

void write(db::Transaction& t, std::string_view name, int64_t value) {
  auto s = t.prepare("INSERT OR REPLACE INTO machine_switches(name, value) VALUES(?, ?)");
  s.bind(1, name).bind(2, value);
  s.run();
}

}  // namespace

bool everSet(const std::string& root) { return exists(root + "/run" + kMarker); }

bool diskFull(const std::string& root) { return exists(root + "/run" + kDiskFullMarker); }

bool fillDisk(bool full) {
  if (full) return markSet() && mark(kDiskFullMarker);
  const std::string marker = machineRoot() + "/run" + kDiskFullMarker;
  return ::unlink(marker.c_str()) == 0 || errno == ENOENT;
}

int64_t value(std::string_view name) {
  if (!everSet(machineRoot())) return 0;
  int64_t v = 0;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    v = read(t, name);
    return ERROR_SUCCESS;
  });
  return v;
}

bool set(std::string_view name, int64_t value) {
  // Marked before the value is stored: a reader that finds no mark read
  // before the value was there.
  if (!markSet()) return false;
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           write(t, name, value);
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

int64_t countDown(std::string_view name, std::string_view calls) {
  if (calls.empty() && !everSet(machineRoot())) return 0;
  if (!calls.empty()) markSet();
  int64_t before = 0;
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    if (!calls.empty()) write(t, calls, read(t, calls) + 1);
    before = read(t, name);
    if (before > 0) write(t, name, before - 1);
    return ERROR_SUCCESS;
  });
  return before;
}

}  // namespace qv::platform::switches
