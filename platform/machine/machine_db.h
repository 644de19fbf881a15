// The machine's database (machine.db under the machine root): one SQLite
// file holding the registry and the spooler's tables, shared by every
// process of the machine. Each platform call is one transaction; a process
// that finds the file busy waits (up to kBusyTimeoutMs) instead of failing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv::platform::db {

inline constexpr int kBusyTimeoutMs = 10000;
// The shape of machine.db this build writes (PRAGMA user_version). A machine
// of an older version is migrated when first opened; a newer one is refused
// with ERROR_BADDB, since this build cannot know its tables.
inline constexpr int64_t kSchemaVersion = 5;

// Thrown inside a transaction when SQLite fails; the transaction turns it
// into ERROR_BADDB (ERROR_DISK_FULL when the disk took no more), so it
// never leaves the platform.
struct Failure {
  std::string what;
  int code = 0;  // SQLite's result, when it gave one
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, const std::vector<uint8_t>& blob);
  Statement& bind(int index, std::string_view text);
  Statement& bindNull(int index);
  // true while a row is there.
  bool step();
  void run() { step(); }
  int64_t integer(int column) const;
  std::vector<uint8_t> blob(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  // Where the statement goes back to, prepared, when this one is done.
  std::vector<sqlite3_stmt*>* idle_ = nullptr;
};

class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {}
  Statement prepare(std::string_view sql) { return Statement(db_, sql); }
  int64_t lastInsertId() const;
  int changes() const;

 private:
  sqlite3* db_;
};

// Runs `body` in one transaction of the current machine's database and
// returns what it returns, after committing; a body result other than
// ERROR_SUCCESS rolls the transaction back. A database that cannot be
// opened or written gives ERROR_BADDB, or ERROR_DISK_FULL when its disk is
// full (and rolls back). `write` takes the
// write lock at the start, so a read-modify-write in one body is atomic
// against other processes.
DWORD transact(bool write, const std::function<DWORD(Transaction&)>& body);

}  // namespace qv::platform::db
