// File deletion, moves, temporary names and recorded creation times.
#include "platform/file_ops.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel32/loaded_modules.h"
#include "kernel32/paths.h"
#include "machine/file_records.h"
#include "machine/machine.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
namespace wide = qv::platform::wide;
namespace ansi = qv::platform::ansi;

constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr size_t kTempPrefixChars = 3;
constexpr UINT kMaxTempNumber = 0xFFFF;

BOOL failWith(DWORD e) {
  SetLastError(e);
  return FALSE;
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
namespace {

bool setCreationTime(LPCWSTR path, FILETIME created) {
  const std::optional<std::string> host = hostPathOf(path);
  std::error_code ec;
  return host && fs::is_regular_file(*host, ec) && recordCreationTime(*host, created);
}

bool setInUse(const char* windowsPath, bool inUse) {
  const auto host = ansi::hostPath(windowsPath);
  struct stat st{};
  if (!host || ::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return markInUseHost(*host, inUse);
}

bool isInUse(const char* windowsPath) {
  const auto host = ansi::hostPath(windowsPath);
  return host && isInUseHost(*host);
}

[[maybe_unused]] const bool hooked = [] {
  hooks::TestHooks& h = hooks::testHooks();
  h.setCreationTime = &setCreationTime;
  h.setInUse = &setInUse;
  h.isInUse = &isInUse;
  return true;
}();

}  // namespace
}  // namespace files
}  // namespace qv::platform

namespace qp = qv::platform;

// A link is deleted as itself, whatever it leads to. A loaded library is
// refused as on Windows; a file marked in use is open elsewhere without
// sharing its deletion.
BOOL DeleteFileW(LPCWSTR path) {
  const std::optional<std::string> host = qp::hostPathOf(path);
  if (!host) return qp::failWith(path && *path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) return qp::failWith(qp::ansi::errnoToError(ENOENT, *host));
  if (S_ISDIR(st.st_mode)) return qp::failWith(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode)) {
    if (!(st.st_mode & S_IWUSR) || qp::isLoadedModuleFile(*host)) return qp::failWith(ERROR_ACCESS_DENIED);
    if (qp::files::isInUseHost(*host)) return qp::failWith(ERROR_SHARING_VIOLATION);
  }
  if (::unlink(host->c_str()) != 0) return qp::failWith(qp::ansi::errnoToError(errno, *host));
  qp::files::moveCreationTime(*host, {});
  qp::files::moveInUseMark(*host, {});
  return TRUE;
}

// As Windows defines it: a move that may copy across volumes.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) { return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED); }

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

// The folder and copy calls, and the ANSI forms: paths made absolute from
// the current directory, then the W form. A file marked in use refuses to be
// replaced with ERROR_SHARING_VIOLATION; a link is replaced as itself.

namespace {

namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;
namespace files = qv::platform::files;
using ansi::errnoToError;
using ansi::fail;

// "X:" or "X:\".
bool isDriveRoot(std::u16string_view path) {
  return path.size() >= 2 && path.size() <= 3 && path[1] == u':' && (path.size() == 2 || path[2] == u'\\' || path[2] == u'/');
}

bool copyStream(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.write(buffer, in.gcount());
  return static_cast<bool>(out.flush());
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  auto host = qv::platform::hostPathOf(path);
  if (!host) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  if (::mkdir(host->c_str(), 0700) != 0) {
    const DWORD e = errno == ENOENT ? ERROR_PATH_NOT_FOUND : errnoToError(errno, *host);
    return fail(e);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  if (path && isDriveRoot(qv::platform::wide::view(path))) return fail(ERROR_ACCESS_DENIED);
  auto host = qv::platform::hostPathOf(path);
  if (!host) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  // A link to a folder is removed as the link, never emptied through.
  struct stat st{};
  if (::lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    if (!fs::is_directory(*host, ec)) return fail(ERROR_DIRECTORY);
    if (::unlink(host->c_str()) != 0) return fail(errnoToError(errno, *host));
    return TRUE;
  }
  if (::rmdir(host->c_str()) != 0) return fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errnoToError(errno, *host));
  return TRUE;
}

BOOL CopyFileW(LPCWSTR source, LPCWSTR destination, BOOL failIfExists) {
  auto from = qv::platform::hostPathOf(source);
  auto to = qv::platform::hostPathOf(destination);
  if (!from || !to) return fail(source && destination ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  std::error_code ec;
  // A named pipe is copied as what its writer puts in: the copy waits for
  // that writer, so a test can hold a copy in the middle of a list.
  const bool pipe = fs::is_fifo(*from, ec);
  if (!pipe && !fs::is_regular_file(*from, ec)) return fail(errnoToError(ENOENT, *from));
  if (!fs::is_directory(fs::path(*to).parent_path(), ec)) return fail(ERROR_PATH_NOT_FOUND);
  struct stat st{};
  if (::lstat(to->c_str(), &st) == 0) {
    if (failIfExists) return fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // A link at the destination is replaced, never written through.
    if (S_ISLNK(st.st_mode)) {
      if (::unlink(to->c_str()) != 0) return fail(ERROR_ACCESS_DENIED);
    } else {
      if (!(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
      if (qv::platform::files::isInUseHost(*to)) return fail(ERROR_SHARING_VIOLATION);
    }
  }
  if (pipe) return copyStream(*from, *to) ? TRUE : fail(ERROR_READ_FAULT);
  fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  const auto wide = ansi::widePath(path);
  if (!wide) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return DeleteFileW(wide->c_str());
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  const auto wide = ansi::widePath(path);
  if (!wide) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return CreateDirectoryW(wide->c_str(), security);
}

BOOL RemoveDirectoryA(LPCSTR path) {
  const auto wide = ansi::widePath(path);
  if (!wide) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return RemoveDirectoryW(wide->c_str());
}

BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists) {
  const auto from = ansi::widePath(source);
  const auto to = ansi::widePath(destination);
  if (!from || !to) return fail(source && destination ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return CopyFileW(from->c_str(), to->c_str(), failIfExists);
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  const bool delayed = flags & MOVEFILE_DELAY_UNTIL_REBOOT;
  if (!existing || (!target && !delayed)) return fail(ERROR_INVALID_PARAMETER);
  const auto from = qv::platform::hostPathOf(existing);
  if (!from) return fail(ERROR_PATH_NOT_FOUND);
  struct stat st{};
  if (::lstat(from->c_str(), &st) != 0) return fail(errnoToError(ENOENT, *from));
  if (delayed) {
    // The list keeps the paths as given, in UTF-8 so that no character is lost.
    const auto fromText = qv::platform::utf16ToUtf8(existing);
    std::optional<std::string> toText = std::string();
    if (target && *target) toText = qv::platform::utf16ToUtf8(target);
    if (!fromText || !toText) return fail(ERROR_INVALID_PARAMETER);
    const DWORD e = files::schedulePendingMove(*fromText, *toText);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
  }
  const auto to = qv::platform::hostPathOf(target);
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
    // Across file systems a file or a link is copied, when asked; a link is
    // made again as a link, never copied through to what it leads to.
    if (errno != EXDEV || S_ISDIR(st.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_ACCESS_DENIED);
    if (S_ISLNK(st.st_mode)) {
      if (targetExists && ::unlink(to->c_str()) != 0) return fail(ERROR_ACCESS_DENIED);
      fs::copy_symlink(*from, *to, ec);
    } else {
      fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec || ::unlink(from->c_str()) != 0) return fail(ERROR_ACCESS_DENIED);
  }
  files::moveCreationTime(*from, *to);
  files::moveInUseMark(*from, *to);
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!existing || (!target && !(flags & MOVEFILE_DELAY_UNTIL_REBOOT))) return fail(ERROR_INVALID_PARAMETER);
  const auto from = ansi::widePath(existing);
  if (!from) return fail(ERROR_PATH_NOT_FOUND);
  std::optional<std::u16string> to;
  if (target && *target) {
    to = ansi::widePath(target);
    if (!to) return fail(ERROR_PATH_NOT_FOUND);
  }
  // An empty target stays empty: a deletion when delayed, a missing path otherwise.
  return MoveFileExW(from->c_str(), to ? to->c_str() : (target ? u"" : nullptr), flags);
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
