#include "machine/switches.h"

#include "machine/machine_db.h"
#include "platform/lasterror.h"

namespace qv::platform::switches {
namespace {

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

int64_t value(std::string_view name) {
  int64_t v = 0;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    v = read(t, name);
    return ERROR_SUCCESS;
  });
  return v;
}

bool set(std::string_view name, int64_t value) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           write(t, name, value);
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

int64_t countDown(std::string_view name, std::string_view calls) {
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
