// The machine's database: connection per machine root and process, schema,
// and transactions.
#include "machine_db.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "machine.h"
#include "platform/lasterror.h"

namespace qv::platform::db {
namespace {

// Keys and values: names kept as given (UTF-16LE bytes) beside their folded
// form, which is what lookups and uniqueness use. Row 1 is
// HKEY_LOCAL_MACHINE; more roots take more fixed rows. A key's descriptor is
// the platform's own block (security.cpp); NULL means no DACL.
// Printers, their data and jobs: names likewise; a job's queue position is
// its rank among the printer's jobs, by its job_rank when it was moved, else
// by its id. A job's own devmode (job_devmode) replaces the printer's.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL,
  class BLOB, volatile INTEGER NOT NULL DEFAULT 0, sd BLOB, UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(key, fold));
INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES(1, 0, X'', X'');
CREATE TABLE IF NOT EXISTS ports(fold BLOB PRIMARY KEY, name BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS printers(
  id INTEGER PRIMARY KEY, fold BLOB NOT NULL UNIQUE, name BLOB NOT NULL, server BLOB NOT NULL, share BLOB NOT NULL,
  port BLOB NOT NULL, driver BLOB NOT NULL, comment BLOB NOT NULL, location BLOB NOT NULL,
  attributes INTEGER NOT NULL, status INTEGER NOT NULL, devmode BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS printer_data(
  printer INTEGER NOT NULL, fold BLOB NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(printer, fold));
CREATE TABLE IF NOT EXISTS jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT, printer INTEGER NOT NULL, document BLOB NOT NULL, user BLOB NOT NULL,
  machine BLOB NOT NULL, datatype BLOB NOT NULL, status INTEGER NOT NULL, priority INTEGER NOT NULL,
  total_pages INTEGER NOT NULL, size INTEGER NOT NULL, submitted INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS job_status_text(job INTEGER PRIMARY KEY, text BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS job_rank(job INTEGER PRIMARY KEY, rank INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS job_devmode(job INTEGER PRIMARY KEY, devmode BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS spooler_faults(
  printer INTEGER NOT NULL, kind INTEGER NOT NULL, remaining INTEGER NOT NULL, PRIMARY KEY(printer, kind));
CREATE TABLE IF NOT EXISTS port_kinds(fold BLOB PRIMARY KEY, kind INTEGER NOT NULL, target BLOB NOT NULL);
)sql";

struct Connection {
  sqlite3* db = nullptr;
  pid_t pid = 0;
};

struct Connections {
  std::mutex mutex;  // one transaction at a time per process: calls share the connection
  std::map<std::string, Connection> byRoot;
  // At exit; a connection inherited over fork() is the parent's to close.
  ~Connections() {
    for (auto& [root, c] : byRoot)
      if (c.db && c.pid == ::getpid()) sqlite3_close_v2(c.db);
  }
};

Connections& connections() {
  static Connections c;
  return c;
}

void check(sqlite3* db, int rc, std::string_view what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw Failure{std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
}

// Call with connections() locked. A connection opened before a fork() belongs
// to the parent: the child leaves it alone and opens its own.
sqlite3* connectionFor(const std::string& root) {
  // Tests switch roots often; a connection to a root no longer in use goes.
  for (auto it = connections().byRoot.begin(); it != connections().byRoot.end();) {
    if (it->first != root && it->second.pid == ::getpid()) {
      sqlite3_close(it->second.db);
      it = connections().byRoot.erase(it);
    } else {
      ++it;
    }
  }
  Connection& c = connections().byRoot[root];
  if (c.db && c.pid == ::getpid()) return c.db;
  c.db = nullptr;
  const std::string path = root + "/machine.db";
  sqlite3* db = nullptr;
  const mode_t old = ::umask(077);
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  ::umask(old);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers go on while one process writes; the schema is made by
  // whichever process comes first, inside a write transaction.
  char* err = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &err) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, &err) != SQLITE_OK) {
    sqlite3_free(err);
    sqlite3_close(db);
    return nullptr;
  }
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &err) != SQLITE_OK ||
      sqlite3_exec(db, "COMMIT;", nullptr, nullptr, &err) != SQLITE_OK) {
    sqlite3_free(err);
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return nullptr;
  }
  c.db = db;
  c.pid = ::getpid();
  return db;
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  check(db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr), "prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
  check(db_, sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

Statement& Statement::bind(int index, const std::vector<uint8_t>& blob) {
  // An empty blob is still a blob (not NULL): zeroblob keeps the type.
  const int rc = blob.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                              : sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()),
                                                  SQLITE_TRANSIENT);
  check(db_, rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT), "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  check(db_, sqlite3_bind_null(stmt_, index), "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  check(db_, rc, "step");
  return rc == SQLITE_ROW;
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::vector<uint8_t> Statement::blob(int column) const {
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int n = sqlite3_column_bytes(stmt_, column);
  return p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

std::string Statement::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

void Transaction::exec(std::string_view sql) {
  char* err = nullptr;
  const std::string s(sql);
  const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  std::string why = err ? err : "";
  sqlite3_free(err);
  if (rc != SQLITE_OK) throw Failure{why};
}

int64_t Transaction::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Transaction::changes() const { return sqlite3_changes(db_); }

DWORD transact(bool write, const std::function<DWORD(Transaction&)>& body) {
  const std::string& root = machineRoot();
  std::lock_guard lock(connections().mutex);
  sqlite3* db = connectionFor(root);
  if (!db) return ERROR_BADDB;
  Transaction t(db);
  try {
    t.exec(write ? "BEGIN IMMEDIATE;" : "BEGIN;");
  } catch (const Failure&) {
    return ERROR_BADDB;
  }
  try {
    const DWORD result = body(t);
    if (result != ERROR_SUCCESS) {
      t.exec("ROLLBACK;");
      return result;
    }
    t.exec("COMMIT;");
    return ERROR_SUCCESS;
  } catch (const Failure&) {
  } catch (const std::bad_alloc&) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  return ERROR_BADDB;
}

}  // namespace qv::platform::db
