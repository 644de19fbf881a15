// A thin file system over SQLite's default one: it answers SQLITE_FULL to
// every write while the machine of the file is full (switches::diskFull),
// and passes every other call on unchanged.
#include "machine/full_disk_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "machine/switches.h"

namespace qv::platform::db {
namespace {

constexpr char kVfsName[] = "qv-full-disk";

// The default file system's file follows this header in the block SQLite
// allocates (szOsFile), so one allocation holds both.
struct FaultFile {
  sqlite3_file base;
  std::string* root;  // the machine the file belongs to; null: never full (temporary files)
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* shim(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return shim(f)->real(); }
const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

int xClose(sqlite3_file* f) {
  delete std::exchange(shim(f)->root, nullptr);
  return methods(f)->xClose(real(f));
}
int xRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return methods(f)->xRead(real(f), out, n, at); }
int xWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  if (shim(f)->root && switches::diskFull(*shim(f)->root)) return SQLITE_FULL;
  return methods(f)->xWrite(real(f), in, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return methods(f)->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return methods(f)->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return methods(f)->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return methods(f)->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return methods(f)->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return methods(f)->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return methods(f)->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return methods(f)->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return methods(f)->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return methods(f)->xFetch(real(f), at, n, out); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return methods(f)->xUnfetch(real(f), at, p); }

// The default file system's files are of version 3; their calls of a later
// version would be missed here, so the version is that of these calls.
constexpr sqlite3_io_methods kMethods = {
    3,      xClose,      xRead,        xWrite,  xTruncate, xSync,     xFileSize, xLock,  xUnlock, xCheckReservedLock,
    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};

// The folder of a database file (or its log), which is the machine's root.
std::string* rootOf(const char* name) {
  if (name == nullptr) return nullptr;
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return nullptr;
  return new (std::nothrow) std::string(name, slash);
}

int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* under = static_cast<sqlite3_vfs*>(vfs->pAppData);
  FaultFile* s = shim(f);
  s->base.pMethods = nullptr;
  s->root = nullptr;
  const int rc = under->xOpen(under, name, s->real(), flags, outFlags);
  if (s->real()->pMethods == nullptr) return rc;
  s->root = rootOf(name);
  s->base.pMethods = &kMethods;
  return rc;
}

}  // namespace

const char* fullDiskVfs() {
  static std::once_flag once;
  static const char* registered = nullptr;
  std::call_once(once, [] {
    sqlite3_vfs* under = sqlite3_vfs_find(nullptr);
    if (under == nullptr || under->iVersion < 3) return;
    // The default's own calls take the copy as theirs: none of them but
    // xOpen, which is this one's, reads more of it than its limits.
    static sqlite3_vfs vfs = *under;
    vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + under->szOsFile;
    vfs.zName = kVfsName;
    vfs.pAppData = under;
    vfs.xOpen = xOpen;
    vfs.pNext = nullptr;
    if (sqlite3_vfs_register(&vfs, 0) == SQLITE_OK) registered = kVfsName;
  });
  return registered;
}

}  // namespace qv::platform::db
