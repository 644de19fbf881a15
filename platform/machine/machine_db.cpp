// The machine's database: connection per machine root and process, schema,
// and transactions.
#include "machine/machine_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/full_disk_vfs.h"
#include "machine/machine.h"
#include "machine/switches.h"
#include "platform/machine/database_exit.h"
#include "platform/machine/database_open.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "machine/wide_text.h"

namespace qv::platform::db {
namespace {

// The database holds the machine's every setting: its owner's alone.
constexpr mode_t kDatabaseFileMode = 0600;

// Keys and values: names kept as given (UTF-16LE bytes) beside their folded
// form, which is what lookups and uniqueness use. Row 1 is
// HKEY_LOCAL_MACHINE; more roots take more fixed rows. A key's descriptor is
// the platform's own block (security.cpp); NULL means no DACL.
// Printers, their data and jobs: names likewise; a job's queue position is
// its rank among the printer's jobs, by its job_rank when it was moved, else
// by its id. A job's own devmode (job_devmode) replaces the printer's.
// Files (in-use marks, creation times, pending moves) are keyed by their
// host path; the journals (process starts, launches, monitor loads,
// uninstalled INFs) keep their rows in order of arrival.
//
// A machine made before its schema was numbered is version 0 and may hold
// any of these tables already, hence IF NOT EXISTS.
constexpr const char* kSchemaVersion1 = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL,
  class BLOB, volatile INTEGER NOT NULL DEFAULT 0, sd BLOB, UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
  PRIMARY KEY(key, fold));
INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES(1, 0, X'', X'');
CREATE TABLE IF NOT EXISTS reg_refused_deletes(key INTEGER PRIMARY KEY);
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
CREATE TABLE IF NOT EXISTS drivers(fold BLOB PRIMARY KEY, name BLOB NOT NULL, ui BLOB NOT NULL, monitor BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS printer_drivers(fold TEXT PRIMARY KEY, name TEXT NOT NULL, driver_path TEXT NOT NULL,
  data_file TEXT NOT NULL, config_file TEXT NOT NULL, help_file TEXT NOT NULL, monitor TEXT NOT NULL,
  datatype TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS monitor_loads(id INTEGER PRIMARY KEY AUTOINCREMENT, printer INTEGER NOT NULL,
  done INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS files_in_use(path BLOB PRIMARY KEY);
CREATE TABLE IF NOT EXISTS file_times(path BLOB PRIMARY KEY, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS pending_moves(id INTEGER PRIMARY KEY AUTOINCREMENT, source BLOB NOT NULL,
  target BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS process_starts(id INTEGER PRIMARY KEY AUTOINCREMENT, command_line BLOB NOT NULL,
  flags INTEGER NOT NULL, show INTEGER NOT NULL, pid INTEGER NOT NULL,
  program BLOB NOT NULL DEFAULT x'', arguments BLOB NOT NULL DEFAULT x'');
CREATE TABLE IF NOT EXISTS launches(id INTEGER PRIMARY KEY AUTOINCREMENT, verb BLOB NOT NULL,
  file BLOB NOT NULL, parameters BLOB NOT NULL, directory BLOB NOT NULL, pid INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS uninstalled_infs(id INTEGER PRIMARY KEY AUTOINCREMENT, name BLOB NOT NULL);
)sql";

bool hasColumn(sqlite3* db, const char* table, const char* column) {
  const std::string sql = std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = '" + column + "'";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw Failure{sqlite3_errmsg(db)};
  const bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_finalize(s);
  return found;
}

void execOrThrow(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return;
  const std::string why = err ? err : "";
  sqlite3_free(err);
  throw Failure{why};
}

void migrateTo1(sqlite3* db) {
  execOrThrow(db, kSchemaVersion1);
  // A process journal from before the program and its arguments were kept.
  for (const char* column : {"program", "arguments"})
    if (!hasColumn(db, "process_starts", column))
      execOrThrow(db, std::string("ALTER TABLE process_starts ADD COLUMN ") + column + " BLOB NOT NULL DEFAULT x''");
}

// The two driver stores become one with the fields of DRIVER_INFO_3, names
// in UTF-16LE like every other table; a name in both keeps the record of the
// spooler's admin call, which has the modules its printers load. Dependent
// files are one NUL-separated list.
constexpr const char* kDriversVersion2 = R"sql(
ALTER TABLE drivers RENAME TO drivers_before_2;
CREATE TABLE drivers(fold BLOB PRIMARY KEY, name BLOB NOT NULL, driver_path BLOB NOT NULL, data_file BLOB NOT NULL,
  config_file BLOB NOT NULL, help_file BLOB NOT NULL, dependent_files BLOB NOT NULL, monitor BLOB NOT NULL,
  default_datatype BLOB NOT NULL);
INSERT INTO drivers SELECT fold, name, x'', x'', ui, x'', x'', monitor, x'520041005700' FROM drivers_before_2;
DROP TABLE drivers_before_2;
)sql";

std::vector<uint8_t> utf16Bytes(const unsigned char* utf8) {
  return wide::toBytes(utf8ToUtf16(utf8 ? reinterpret_cast<const char*>(utf8) : ""));
}

void migrateTo2(sqlite3* db) {
  execOrThrow(db, kDriversVersion2);
  sqlite3_stmt* rows = nullptr;
  sqlite3_stmt* insert = nullptr;
  const auto done = [&] {
    sqlite3_finalize(rows);
    sqlite3_finalize(insert);
  };
  if (sqlite3_prepare_v2(db,
                         "SELECT name, driver_path, data_file, config_file, help_file, monitor, datatype"
                         " FROM printer_drivers ORDER BY rowid",
                         -1, &rows, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "INSERT OR IGNORE INTO drivers(fold, name, driver_path, data_file, config_file, help_file,"
                         " dependent_files, monitor, default_datatype) VALUES(?, ?, ?, ?, ?, ?, x'', ?, ?)",
                         -1, &insert, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db);
    done();
    throw Failure{why};
  }
  int rc = SQLITE_OK;
  while (rc == SQLITE_OK) {
    if (const int step = sqlite3_step(rows); step != SQLITE_ROW) {
      rc = step == SQLITE_DONE ? SQLITE_OK : step;
      break;
    }
    const std::u16string name = utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
    const std::vector<uint8_t> fold = wide::toBytes(wide::folded(name));
    std::vector<std::vector<uint8_t>> fields{fold, wide::toBytes(name)};
    for (int c = 1; c < 7; ++c) fields.push_back(utf16Bytes(sqlite3_column_text(rows, c)));
    for (size_t i = 0; i < fields.size() && rc == SQLITE_OK; ++i)
      rc = fields[i].empty() ? sqlite3_bind_zeroblob(insert, static_cast<int>(i + 1), 0)  // a blob, not NULL
                             : sqlite3_bind_blob(insert, static_cast<int>(i + 1), fields[i].data(),
                                                 static_cast<int>(fields[i].size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    sqlite3_reset(insert);
  }
  const std::string why = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
  done();
  if (rc != SQLITE_OK) throw Failure{why};
  execOrThrow(db, "DROP TABLE printer_drivers;");
}

// Switches a test sets for every process of the machine (counters by
// name), and the journal of the printer commands of the shell and of the
// printer user interface (function, its argument text, result, error).
constexpr const char* kSwitchesVersion3 = R"sql(
CREATE TABLE IF NOT EXISTS machine_switches(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS printer_commands(id INTEGER PRIMARY KEY AUTOINCREMENT, function TEXT NOT NULL,
  arguments BLOB NOT NULL, result INTEGER NOT NULL, error INTEGER NOT NULL);
)sql";

void migrateTo3(sqlite3* db) { execOrThrow(db, kSwitchesVersion3); }

// The top-level windows of every process, for FindWindow across processes
// (the process and its own handle, the class and title as UTF-8), and the
// journal of message beeps.
constexpr const char* kWindowsVersion4 = R"sql(
CREATE TABLE IF NOT EXISTS top_windows(pid INTEGER NOT NULL, handle INTEGER NOT NULL, class TEXT NOT NULL,
  title TEXT NOT NULL, PRIMARY KEY(pid, handle));
CREATE TABLE IF NOT EXISTS beeps(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL, type INTEGER NOT NULL);
)sql";

void migrateTo4(sqlite3* db) { execOrThrow(db, kWindowsVersion4); }

// The journal of messages sent to every top-level window (the process, the
// message and the section text of a profile change).
constexpr const char* kBroadcastsVersion5 = R"sql(
CREATE TABLE IF NOT EXISTS broadcasts(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL,
  message INTEGER NOT NULL, text TEXT NOT NULL);
)sql";

void migrateTo5(sqlite3* db) { execOrThrow(db, kBroadcastsVersion5); }

// Step n takes a machine.db of version n - 1 to version n; the version
// (PRAGMA user_version) moves with the tables in one transaction.
using Migration = void (*)(sqlite3*);
constexpr Migration kMigrations[] = {migrateTo1, migrateTo2, migrateTo3, migrateTo4, migrateTo5};
static_assert(std::size(kMigrations) == kSchemaVersion);

int64_t schemaVersion(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) throw Failure{sqlite3_errmsg(db)};
  const int64_t version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_finalize(s);
  return version;
}

// Call inside a write transaction.
bool migrate(sqlite3* db) {
  try {
    const int64_t from = schemaVersion(db);
    if (from > kSchemaVersion) return false;
    for (int64_t v = from; v < kSchemaVersion; ++v) kMigrations[v](db);
    if (from != kSchemaVersion) execOrThrow(db, "PRAGMA user_version = " + std::to_string(kSchemaVersion));
    return true;
  } catch (const Failure&) {
    return false;
  }
}

struct Connection {
  sqlite3* db = nullptr;
  pid_t pid = 0;
};

// Statements stay prepared on their connection, by their text: a print
// job's run makes some five hundred of a few dozen texts, and preparing
// each anew took it milliseconds. Used, like the connections, only with
// connections() locked.
using IdleStatements = std::unordered_map<std::string, std::vector<sqlite3_stmt*>>;
std::unordered_map<sqlite3*, IdleStatements>& preparedStatements() {
  static auto* kept = new std::unordered_map<sqlite3*, IdleStatements>;  // outlives every connection's close
  return *kept;
}

// Before the connection closes: a statement left unfinalized keeps it open.
void finalizeStatements(sqlite3* db) {
  const auto it = preparedStatements().find(db);
  if (it == preparedStatements().end()) return;
  for (auto& [sql, statements] : it->second)
    for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
  preparedStatements().erase(it);
}

// A kept log past this size is copied into the database at the end after
// all: each process's first call reads the whole log back, some 5 us a
// page, so a log left to grow to SQLite's own checkpoint at a thousand
// pages makes starts slower by up to 4 ms. A print job's run adds some
// ten pages to it.
constexpr off_t kKeptLogBytes = off_t{256} << 10;

// Makes what the connection committed durable without a checkpoint: its
// log reaches the disk and stays for the next open to read. False when it
// could not be synced or has grown past kKeptLogBytes, and the caller
// checkpoints as usual.
// The log's own folder entry was synced by whoever wrote its first frame,
// so the log's data is all there is to sync. SQLite locks the database
// and its index file, never the log, so a descriptor of our own closes
// without letting go of any of its locks.
bool syncLogAndKeepIt(sqlite3* db) {
  const char* log = sqlite3_filename_wal(sqlite3_db_filename(db, "main"));
  if (log == nullptr || *log == '\0') return false;
  const int fd = ::open(log, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;  // nothing written, nothing to keep
  const bool synced = ::fdatasync(fd) == 0;
  struct stat st {};
  const bool small = ::fstat(fd, &st) == 0 && st.st_size <= kKeptLogBytes;
  ::close(fd);
  int kept = 0;
  return synced && small && sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &kept) == SQLITE_OK &&
         kept == 1;
}

struct Connections {
  std::mutex mutex;  // one transaction at a time per process: calls share the connection
  std::map<std::string, Connection> byRoot;
  bool keepLog = false;
  // At exit; a connection inherited over fork() is the parent's to close.
  ~Connections() {
    for (auto& [root, c] : byRoot) {
      if (!c.db || c.pid != ::getpid()) continue;
      finalizeStatements(c.db);
      if (keepLog) syncLogAndKeepIt(c.db);
      sqlite3_close_v2(c.db);
    }
  }
};

Connections& connections() {
  static Connections c;
  return c;
}

void check(sqlite3* db, int rc, std::string_view what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw Failure{std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
}

// Call with connections() locked. A connection opened before a fork() belongs
// to the parent: the child leaves it alone and opens its own.
sqlite3* connectionFor(const std::string& root) {
  // Tests switch roots often; a connection to a root no longer in use goes.
  for (auto it = connections().byRoot.begin(); it != connections().byRoot.end();) {
    if (it->first != root && it->second.pid == ::getpid()) {
      finalizeStatements(it->second.db);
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
  // Made private before sqlite opens it, whose journal files take its mode.
  // The process's umask stays as it is: other threads create files meanwhile
  // (qvprint its output while the database opens).
  if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDatabaseFileMode); fd >= 0) ::close(fd);
  // A machine a test sets switches on may have its disk filled under it.
  const char* vfs = switches::everSet(root) ? fullDiskVfs() : nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers go on while one process writes; the schema is made or
  // migrated by whichever process comes first, inside a write transaction.
  char* err = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &err) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, &err) != SQLITE_OK) {
    sqlite3_free(err);
    sqlite3_close(db);
    return nullptr;
  }
  if (!migrate(db) || sqlite3_exec(db, "COMMIT;", nullptr, nullptr, &err) != SQLITE_OK) {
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

bool openNow() {
  const std::string& root = machineRoot();
  std::lock_guard lock(connections().mutex);
  return connectionFor(root) != nullptr;
}

void keepLogAtExit() {
  std::lock_guard lock(connections().mutex);
  connections().keepLog = true;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  std::vector<sqlite3_stmt*>& idle = preparedStatements()[db][std::string(sql)];
  if (!idle.empty()) {
    stmt_ = idle.back();
    idle.pop_back();
  } else {
    check(db_,
          sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_,
                             nullptr),
          "prepare");
  }
  idle_ = &idle;  // a map's elements stay where they are while it grows
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  // Done with: no row held, no value bound, for the next to use.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  try {
    idle_->push_back(stmt_);
  } catch (const std::bad_alloc&) {
    sqlite3_finalize(stmt_);
  }
}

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

int64_t Transaction::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Transaction::changes() const { return sqlite3_changes(db_); }

DWORD transact(bool write, const std::function<DWORD(Transaction&)>& body) {
  const std::string& root = machineRoot();
  std::lock_guard lock(connections().mutex);
  sqlite3* db = connectionFor(root);
  if (!db) return ERROR_BADDB;
  Transaction t(db);
  try {
    t.prepare(write ? "BEGIN IMMEDIATE;" : "BEGIN;").run();
  } catch (const Failure&) {
    return ERROR_BADDB;
  }
  try {
    const DWORD result = body(t);
    if (result != ERROR_SUCCESS) {
      t.prepare("ROLLBACK;").run();
      return result;
    }
    t.prepare("COMMIT;").run();
    return ERROR_SUCCESS;
  } catch (const Failure& f) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return (f.code & 0xff) == SQLITE_FULL ? ERROR_DISK_FULL : ERROR_BADDB;
  } catch (const std::bad_alloc&) {
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace qv::platform::db
