// File deletion, moves, temporary names and recorded creation times.
#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel32/file_in_use.h"
#include "kernel32/file_times.h"
#include "kernel32/loaded_modules.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "platform/wide.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
namespace wide = qv::platform::wide;

constexpr size_t kMaxPathChars = 32767;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr std::string_view kTempFolder = "C:\\WINDOWS\\Temp\\";
constexpr size_t kTempPrefixChars = 3;
constexpr UINT kMaxTempNumber = 0xFFFF;

std::optional<std::string> hostPathOf(LPCWSTR path) {
  if (!path || !*path) return std::nullopt;
  const size_t n = wide::boundedLength(path, kMaxPathChars);
  if (n > kMaxPathChars) return std::nullopt;
  auto utf8 = utf16ToUtf8(std::u16string_view(path, n));
  if (!utf8) return std::nullopt;
  return toHostPath(*utf8);
}

BOOL failWith(DWORD e) {
  SetLastError(e);
  return FALSE;
}

DWORD missingError(const std::string& host) {
  std::error_code ec;
  return fs::is_directory(fs::path(host).parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::vector<uint8_t> pathKey(const std::string& host) { return {host.begin(), host.end()}; }

// Only files under the machine root have records; other host paths never
// touch the database.
bool onMachine(const std::string& host) {
  const std::optional<std::string> root = machineRootIfChosen();
  return root && host.size() > root->size() && host.compare(0, root->size(), *root) == 0;
}

std::u16string hex(UINT n) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s;
  do {
    s.insert(s.begin(), kDigits[n & 0xF]);
    n >>= 4;
  } while (n);
  return s;
}

}  // namespace

namespace files {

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

namespace {

bool setCreationTime(LPCWSTR path, FILETIME created) {
  const std::optional<std::string> host = hostPathOf(path);
  std::error_code ec;
  if (!host || !fs::is_regular_file(*host, ec) || !onMachine(*host)) return false;
  const auto v = static_cast<int64_t>(uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime);
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto s = t.prepare("INSERT OR REPLACE INTO file_times(path, time) VALUES(?, ?)");
           s.bind(1, pathKey(*host)).bind(2, v);
           s.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().setCreationTime = &setCreationTime, true);

}  // namespace
}  // namespace files
}  // namespace qv::platform

namespace qp = qv::platform;

BOOL DeleteFileW(LPCWSTR path) {
  const std::optional<std::string> host = qp::hostPathOf(path);
  if (!host) return qp::failWith(path && *path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) return qp::failWith(qp::missingError(*host));
  if (S_ISDIR(st.st_mode)) return qp::failWith(ERROR_ACCESS_DENIED);
  if (qp::isLoadedModuleFile(*host) || qp::files::isInUseHost(*host)) return qp::failWith(ERROR_ACCESS_DENIED);
  if (::unlink(host->c_str()) != 0) return qp::failWith(errno == ENOENT ? qp::missingError(*host) : ERROR_ACCESS_DENIED);
  qp::files::moveCreationTime(*host, {});
  return TRUE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
  const std::optional<std::string> from = qp::hostPathOf(existing);
  const std::optional<std::string> to = qp::hostPathOf(target);
  if (!from || !to) return qp::failWith(ERROR_PATH_NOT_FOUND);
  struct stat st {};
  if (::lstat(from->c_str(), &st) != 0) return qp::failWith(qp::missingError(*from));
  if (S_ISDIR(st.st_mode)) return qp::failWith(ERROR_ACCESS_DENIED);
  std::error_code ec;
  namespace fs = std::filesystem;
  if (fs::exists(*to, ec)) return qp::failWith(ERROR_ALREADY_EXISTS);
  if (!fs::is_directory(fs::path(*to).parent_path(), ec)) return qp::failWith(ERROR_PATH_NOT_FOUND);
  fs::rename(*from, *to, ec);
  if (ec) {
    // Across file systems: copy, then remove the original.
    fs::copy_file(*from, *to, ec);
    if (ec || ::unlink(from->c_str()) != 0) return qp::failWith(ERROR_ACCESS_DENIED);
  }
  qp::files::moveCreationTime(*from, *to);
  qp::files::moveInUseMark(*from, *to);
  return TRUE;
}

DWORD GetTempPathW(DWORD chars, LPWSTR buffer) {
  const std::u16string folder = qp::wide::ascii(qp::kTempFolder);
  if (auto host = qp::toHostPath(qp::kTempFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
  }
  const auto length = static_cast<DWORD>(folder.size());
  if (!buffer || chars <= length) return length + 1;
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[length] = 0;
  return length;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(folder, qp::wide::boundedLength(folder, MAX_PATH));
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  if (prefix) base.append(prefix, std::min(qp::wide::boundedLength(prefix, qp::kTempPrefixChars), qp::kTempPrefixChars));
  const std::optional<std::string> hostFolder = qp::hostPathOf(folder);
  std::error_code ec;
  if (!hostFolder || !std::filesystem::is_directory(*hostFolder, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  auto form = [&](UINT n, std::u16string& name) {
    name = base + qp::hex(n) + u".tmp";
    return name.size() < MAX_PATH;
  };
  std::u16string name;
  if (unique != 0) {
    if (!form(unique, name)) {
      SetLastError(qp::ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    return unique;
  }
  // Start from a number of the process and time, so that processes rarely meet.
  const UINT start = static_cast<UINT>((::getpid() ^ ::time(nullptr)) % qp::kMaxTempNumber) + 1;
  for (UINT i = 0; i < qp::kMaxTempNumber; ++i) {
    const UINT n = (start + i - 1) % qp::kMaxTempNumber + 1;
    if (!form(n, name)) {
      SetLastError(qp::ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    const std::optional<std::string> host = qp::hostPathOf(name.c_str());
    if (!host) break;
    std::FILE* f = std::fopen(host->c_str(), "wx");
    if (!f) {
      if (errno == EEXIST) continue;
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    std::fclose(f);
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    return n;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
