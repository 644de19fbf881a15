// ANSI moves, listings, temporary and short names; in-use marks and the
// pending list in the machine's database.
#include "platform/ansi_file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel32/ansi_path.h"
#include "kernel32/file_in_use.h"
#include "kernel32/file_times.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/file_ops.h"
#include "platform/lasterror.h"
#include "machine/test_hooks.h"

namespace qv::platform::files {
namespace {

namespace fs = std::filesystem;


std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

bool isInUseHost(const std::string& hostPath) {
  bool found = false;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT 1 FROM files_in_use WHERE path = ?");
    s.bind(1, bytes(hostPath));
    found = s.step();
    return ERROR_SUCCESS;
  });
  return found;
}

void moveInUseMark(const std::string& fromHost, const std::string& toHost) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT 1 FROM files_in_use WHERE path = ?");
    s.bind(1, bytes(fromHost));
    const bool marked = s.step();
    auto drop = t.prepare("DELETE FROM files_in_use WHERE path = ? OR path = ?");
    drop.bind(1, bytes(fromHost)).bind(2, bytes(toHost));
    drop.run();
    if (marked && !toHost.empty()) {
      auto add = t.prepare("INSERT INTO files_in_use(path) VALUES(?)");
      add.bind(1, bytes(toHost));
      add.run();
    }
    return ERROR_SUCCESS;
  });
}

namespace {

bool setInUse(const char* windowsPath, bool inUse) {
  const auto host = ansi::hostPath(windowsPath);
  struct stat st{};
  if (!host || ::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto s = t.prepare(inUse ? "INSERT OR IGNORE INTO files_in_use(path) VALUES(?)"
                                    : "DELETE FROM files_in_use WHERE path = ?");
           s.bind(1, bytes(*host));
           s.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

bool isInUse(const char* windowsPath) {
  const auto host = ansi::hostPath(windowsPath);
  return host && isInUseHost(*host);
}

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

[[maybe_unused]] const bool hooked = [] {
  hooks::TestHooks& h = hooks::testHooks();
  h.setInUse = &setInUse;
  h.isInUse = &isInUse;
  h.pendingMoves = &pendingMoves;
  return true;
}();

}  // namespace
}  // namespace qv::platform::files

namespace {

namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;
namespace files = qv::platform::files;
namespace handles = qv::platform::handles;

BOOL fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

DWORD missing(const std::string& host) {
  std::error_code ec;
  return fs::is_directory(fs::path(host).parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

BOOL schedule(const std::string& from, const std::string& to) {
  namespace db = qv::platform::db;
  const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO pending_moves(source, target) VALUES(?, ?)");
    s.bind(1, files::bytes(from)).bind(2, files::bytes(to));
    s.run();
    return ERROR_SUCCESS;
  });
  return e == ERROR_SUCCESS ? TRUE : fail(e);
}

// A search started by FindFirstFileA: the wide search underneath, whose
// entries are narrowed one at a time.
void narrowEntry(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA& a) {
  a.dwFileAttributes = w.dwFileAttributes;
  a.ftCreationTime = w.ftCreationTime;
  a.ftLastAccessTime = w.ftLastAccessTime;
  a.ftLastWriteTime = w.ftLastWriteTime;
  a.nFileSizeHigh = w.nFileSizeHigh;
  a.nFileSizeLow = w.nFileSizeLow;
  a.dwReserved0 = w.dwReserved0;
  a.dwReserved1 = w.dwReserved1;
  const std::string name = ansi::narrow(w.cFileName);
  std::memset(a.cFileName, 0, sizeof a.cFileName);
  std::memcpy(a.cFileName, name.data(), std::min(name.size(), sizeof a.cFileName - 1));
  const std::string alternate = ansi::narrow(w.cAlternateFileName);
  std::memset(a.cAlternateFileName, 0, sizeof a.cAlternateFileName);
  std::memcpy(a.cAlternateFileName, alternate.data(), std::min(alternate.size(), sizeof a.cAlternateFileName - 1));
}

}  // namespace

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!existing || (!target && !(flags & MOVEFILE_DELAY_UNTIL_REBOOT))) return fail(ERROR_INVALID_PARAMETER);
  const auto fromFull = ansi::absolute(existing);
  const auto from = ansi::hostPath(existing);
  if (!fromFull || !from) return fail(ERROR_PATH_NOT_FOUND);
  struct stat st{};
  if (::lstat(from->c_str(), &st) != 0) return fail(missing(*from));
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    std::optional<std::string> toFull;
    if (target && *target && !(toFull = ansi::absolute(target))) return fail(ERROR_PATH_NOT_FOUND);
    return schedule(*fromFull, toFull ? *toFull : std::string());
  }
  const auto to = ansi::hostPath(target);
  if (!to) return fail(ERROR_PATH_NOT_FOUND);
  std::error_code ec;
  if (!fs::is_directory(fs::path(*to).parent_path(), ec)) return fail(ERROR_PATH_NOT_FOUND);
  struct stat tst{};
  const bool targetExists = ::lstat(to->c_str(), &tst) == 0;
  // Moving a file onto another spelling of itself renames it in place.
  const bool sameFile = targetExists && tst.st_ino == st.st_ino && tst.st_dev == st.st_dev;
  if (targetExists && !sameFile) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(tst.st_mode) || S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(tst.st_mode) && !(tst.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (files::isInUseHost(*to)) return fail(ERROR_SHARING_VIOLATION);
  }
  if (::rename(from->c_str(), to->c_str()) != 0) {
    if (errno != EXDEV || S_ISDIR(st.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_ACCESS_DENIED);
    fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
    if (ec || ::unlink(from->c_str()) != 0) return fail(ERROR_ACCESS_DENIED);
  }
  files::moveCreationTime(*from, *to);
  files::moveInUseMark(*from, *to);
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  if (!pattern || !found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const auto full = ansi::absolute(pattern);
  if (!full) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW w{};
  const std::u16string wide = ansi::widen(*full);
  HANDLE h = FindFirstFileW(wide.c_str(), &w);
  if (h != INVALID_HANDLE_VALUE) narrowEntry(w, *found);
  return h;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA found) {
  if (!found) return fail(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW w{};
  if (!FindNextFileW(find, &w)) return FALSE;
  narrowEntry(w, *found);
  return TRUE;
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto full = ansi::absolute(folder);
  if (!full) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  const std::u16string wideFolder = ansi::widen(*full);
  const std::u16string widePrefix = ansi::widen(prefix ? prefix : "");
  WCHAR name[MAX_PATH] = {};
  const UINT n = GetTempFileNameW(wideFolder.c_str(), widePrefix.c_str(), unique, name);
  if (n == 0) return 0;
  const std::string narrow = ansi::narrow(name);
  std::memcpy(out, narrow.c_str(), narrow.size() + 1);
  return n;
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string_view given(fileName);
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  std::string full;
  if (given.size() >= 2 && isSeparator(given[0]) && isSeparator(given[1])) {
    full = given;
  } else {
    const auto absolute = ansi::absolute(given);
    if (!absolute) {
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    std::vector<std::string_view> names;
    const std::string_view rest = std::string_view(*absolute).substr(2);
    for (size_t at = 0; at < rest.size();) {
      size_t end = at;
      while (end < rest.size() && !isSeparator(rest[end])) ++end;
      const std::string_view name = rest.substr(at, end - at);
      if (name == "..") {
        if (!names.empty()) names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      at = end + 1;
    }
    full = absolute->substr(0, 2) + "\\";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) full += '\\';
      full += names[i];
    }
    if (!names.empty() && isSeparator(given.back())) full += '\\';
  }
  const auto length = static_cast<DWORD>(full.size());
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart && !isSeparator(full.back())) {
    const size_t cut = full.find_last_of("\\/");
    if (cut != std::string::npos) *filePart = buffer + cut + 1;
  }
  return length;
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  if (!longPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto full = ansi::absolute(longPath);
  const auto host = ansi::hostPath(longPath);
  if (!full || !host) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  struct stat st{};
  if (::lstat(host->c_str(), &st) != 0) {
    SetLastError(missing(*host));
    return 0;
  }
  const auto length = static_cast<DWORD>(full->size());
  if (!shortPath || size <= length) return length + 1;
  std::memcpy(shortPath, full->c_str(), full->size() + 1);
  return length;
}
