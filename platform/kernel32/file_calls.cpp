// The Windows file calls over the machine's drive: files opened by
// CreateFileW (or the client end of a pipe), folder listings, attributes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel32/file_stream.h"
#include "kernel32/paths.h"
#include "machine/file_records.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "kernel32/pipe_client.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "machine/wide_text.h"
#include "machine/test_hooks.h"

namespace qv::platform {

FileStream::~FileStream() {
  if (fd >= 0) ::close(fd);
  if (!deleteOnClose.empty()) ::unlink(deleteOnClose.c_str());
}

bool FileStream::read(void* b, DWORD n, DWORD* got, DWORD* e) {
  *got = 0;
  ssize_t r;
  do {
    r = ::read(fd, b, n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    *e = errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
    return false;
  }
  *got = static_cast<DWORD>(r);
  return true;
}

bool FileStream::write(const void* b, DWORD n, DWORD* put, DWORD* e) {
  *put = 0;
  if (readOnly) {
    *e = ERROR_ACCESS_DENIED;
    return false;
  }
  const auto* p = static_cast<const uint8_t*>(b);
  while (*put < n) {
    const ssize_t r = ::write(fd, p + *put, n - *put);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      *e = errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    *put += static_cast<DWORD>(r);
  }
  return true;
}

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxPathChars = 32767;
// Time stamps count 100 ns steps from 1601; Unix time from 1970.
constexpr uint64_t kEpochDifference100ns = 116444736000000000ull;

struct FindList : handles::Object {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

DWORD errorOf(int err, const std::string& host) {
  switch (err) {
    case ENOENT: return ansi::errnoToError(err, host);
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

FILETIME fileTime(const timespec& t) {
  const uint64_t v = kEpochDifference100ns + static_cast<uint64_t>(t.tv_sec) * 10000000ull +
                     static_cast<uint64_t>(t.tv_nsec) / 100;
  return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Read-only is the owner's write bit, not what access() says: a process
// running as root may write anything, yet a file marked read-only stays so.
DWORD attributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_NORMAL | ((st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
}

// '*' any run, '?' one character, compared without regard to case; "*.*"
// matches every name, as on Windows.
bool matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || wide::fold(pattern[p]) == wide::fold(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++, starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1, n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// A planned read failure: reads left before it (0: none planned) and its error.
std::atomic<DWORD> readsBeforeFailure{0};
std::atomic<DWORD> plannedReadError{0};

// true when the plan says this read of a file fails.
bool plannedFailure() {
  DWORD left = readsBeforeFailure.load();
  while (left && !readsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

HANDLE failHandle(DWORD e) {
  SetLastError(e);
  return INVALID_HANDLE_VALUE;
}

void failFileRead(DWORD reads, DWORD error) {
  plannedReadError.store(error);
  readsBeforeFailure.store(reads + 1);
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().failFileRead = &failFileRead, true);

}  // namespace
}  // namespace qv::platform

using namespace qv::platform;

HANDLE CreateFileW(LPCWSTR name, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD flags,
                   HANDLE) {
  try {
    if (flags & FILE_FLAG_OVERLAPPED) return failHandle(ERROR_INVALID_PARAMETER);
    if (pipes::isPipeName(name)) return pipes::openClient(name, desiredAccess);
    auto host = hostPathOf(name);
    if (!host) return failHandle(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    const bool reads = desiredAccess & (GENERIC_READ | GENERIC_ALL);
    const bool writes = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
    int oflags = O_CLOEXEC | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    switch (creation) {
      case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
      case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
      case OPEN_EXISTING: break;
      case OPEN_ALWAYS: oflags |= O_CREAT; break;
      case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
      default: return failHandle(ERROR_INVALID_PARAMETER);
    }
    struct stat st{};
    if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return failHandle(ERROR_ACCESS_DENIED);
    auto f = std::make_shared<FileStream>();
    f->fd = ::open(host->c_str(), oflags, 0600);
    if (f->fd < 0) return failHandle(errorOf(errno, *host));
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) f->deleteOnClose = *host;
    HANDLE h = handles::add(f);
    if (!h) return failHandle(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    return failHandle(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto s = handles::get<handles::Stream>(file);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!read || overlapped || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (std::dynamic_pointer_cast<FileStream>(s) && plannedFailure()) {
    SetLastError(plannedReadError.load());
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!s->read(buffer, toRead, read, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto s = handles::get<handles::Stream>(file);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!written || overlapped || (!buffer && toWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!s->write(buffer, toWrite, written, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  try {
    if (!pattern || !found) return failHandle(ERROR_INVALID_PARAMETER);
    const size_t n = wide::boundedLength(pattern, kMaxPathChars);
    if (n > kMaxPathChars) return failHandle(ERROR_INVALID_PARAMETER);
    const std::u16string_view whole(pattern, n);
    const size_t cut = whole.find_last_of(u"\\/");
    const std::u16string_view filePattern = cut == std::u16string_view::npos ? whole : whole.substr(cut + 1);
    std::u16string folder(cut == std::u16string_view::npos ? u"." : whole.substr(0, cut + 1));
    auto host = hostPathOf(folder.c_str());
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec)) return failHandle(ERROR_PATH_NOT_FOUND);
    auto list = std::make_shared<FindList>();
    const std::map<std::string, FILETIME> created = files::recordedCreationTimes(*host);
    for (const auto& entry : fs::directory_iterator(*host, ec)) {
      const std::u16string name = utf8ToUtf16(entry.path().filename().string());
      if (name.size() >= MAX_PATH || !matches(filePattern, name)) continue;
      struct stat st{};
      const std::string p = entry.path().string();
      // A link is listed as itself (a reparse point), so that a walk of
      // the tree can tell it from a folder of its own.
      if (::lstat(p.c_str(), &st) != 0) continue;
      const bool link = S_ISLNK(st.st_mode);
      if (link && ::stat(p.c_str(), &st) != 0) st.st_mode = S_IFREG;
      WIN32_FIND_DATAW d{};
      d.dwFileAttributes = attributesOf(st) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
      d.ftCreationTime = d.ftLastWriteTime = fileTime(st.st_mtim);
      if (auto c = created.find(entry.path().filename().string()); c != created.end()) d.ftCreationTime = c->second;
      d.ftLastAccessTime = fileTime(st.st_atim);
      const auto size = S_ISDIR(st.st_mode) ? uint64_t{0} : static_cast<uint64_t>(st.st_size);
      d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
      d.nFileSizeLow = static_cast<DWORD>(size);
      std::copy(name.begin(), name.end(), d.cFileName);
      list->entries.push_back(d);
    }
    // Directory order differs between file systems: sort, so that "the first
    // found" is the same everywhere.
    std::sort(list->entries.begin(), list->entries.end(), [](const auto& a, const auto& b) {
      const std::u16string fa = wide::folded(a.cFileName), fb = wide::folded(b.cFileName);
      return fa != fb ? fa < fb : std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    if (list->entries.empty()) return failHandle(ERROR_FILE_NOT_FOUND);
    *found = list->entries[0];
    list->next = 1;
    HANDLE h = handles::add(list);
    if (!h) return failHandle(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    return failHandle(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW found) {
  auto list = handles::get<FindList>(find);
  if (!list || !found) {
    SetLastError(list ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (list->next >= list->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *found = list->entries[list->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!handles::get<FindList>(find) || !handles::close(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Of what a link leads to, plus FILE_ATTRIBUTE_REPARSE_POINT for the link.
DWORD GetFileAttributesW(LPCWSTR path) {
  auto host = hostPathOf(path);
  if (!host) {
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st{};
  if (::stat(host->c_str(), &st) != 0) {
    SetLastError(errorOf(errno, *host));
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat lst{};
  const DWORD link = ::lstat(host->c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  return attributesOf(st) | link;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  auto host = hostPathOf(path);
  if (!host) return ansi::fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  struct stat st{};
  if (::lstat(host->c_str(), &st) != 0) return ansi::fail(errorOf(errno, *host));
  // A link has no attributes of its own here; what it leads to is not ours to change.
  if (S_ISLNK(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{S_IWUSR}) : (mode | S_IWUSR);
  if (::chmod(host->c_str(), mode) != 0) return ansi::fail(errorOf(errno, *host));
  return TRUE;
}

// The ANSI forms: paths made absolute from the current directory, then the W form.

namespace {

namespace ansi = qv::platform::ansi;
using ansi::fail;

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

HANDLE CreateFileA(LPCSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Pipe names pass as they are; files are made absolute first.
  const bool pipe = std::strncmp(name, "\\\\.\\", 4) == 0;
  auto full = pipe ? std::optional<std::string>(name) : ansi::absolute(name);
  if (!full) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string wide = ansi::widen(*full);
  return CreateFileW(wide.c_str(), desiredAccess, shareMode, security, creation, flags, templateFile);
}

DWORD GetFileAttributesA(LPCSTR path) {
  const auto wide = ansi::widePath(path);
  if (!wide) {
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide->c_str());
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  const auto wide = ansi::widePath(path);
  if (!wide) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return SetFileAttributesW(wide->c_str(), attributes);
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  if (!pattern || !found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const auto wide = ansi::widePath(pattern);
  if (!wide) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW w{};
  HANDLE h = FindFirstFileW(wide->c_str(), &w);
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
