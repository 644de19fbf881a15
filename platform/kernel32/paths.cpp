// Paths of the process: the current directory and drive, the program's
// own path, the machine's added drives, and the folder calls over them.
#include "kernel32/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "machine/machine.h"
#include "machine/test_hooks.h"
#include "machine/wide_text.h"
#include "platform/machine/ascii.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"

namespace qv::platform {

std::optional<std::string> hostPathOf(LPCWSTR path) {
  constexpr size_t kMaxPathChars = 32767;
  if (!path || !*path) return std::nullopt;
  const size_t n = wide::boundedLength(path, kMaxPathChars);
  if (n > kMaxPathChars) return std::nullopt;
  auto utf8 = utf16ToUtf8(std::u16string_view(path, n));
  if (!utf8) return std::nullopt;
  return toHostPath(*utf8);
}

}  // namespace qv::platform

namespace qv::platform::ansi {
namespace {

namespace fs = std::filesystem;

struct ProcessPaths {
  std::mutex mutex;
  std::string current = "C:\\";
  std::string program;
};

ProcessPaths& paths() {
  static ProcessPaths p;
  return p;
}

}  // namespace

bool hasDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::string programPath() {
  std::lock_guard lock(paths().mutex);
  if (paths().program.empty()) {
    // A program started by ShellExecuteExA is told its Windows path.
    if (const char* given = std::getenv("QV_PROGRAM_PATH"); given && *given) return paths().program = given;
    // Unless a test names it, the program sits in C:\ under its own file name.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    paths().program = "C:\\" + (ec ? std::string("program.exe") : self.filename().string());
  }
  return paths().program;
}

void setProgramPath(std::string path) {
  std::lock_guard lock(paths().mutex);
  paths().program = std::move(path);
}



std::string currentDirectory() {
  std::lock_guard lock(paths().mutex);
  return paths().current;
}

void setCurrentDirectory(std::string path) {
  std::lock_guard lock(paths().mutex);
  paths().current = std::move(path);
}

std::optional<std::string> absolute(std::string_view path) {
  if (path.empty() || path.substr(0, 2) == "\\\\" || path.substr(0, 2) == "//") return std::nullopt;
  if (hasDrive(path)) {
    if (path.size() == 2 || (path[2] != '\\' && path[2] != '/'))
      return std::string(path.substr(0, 2)) + "\\" + std::string(path.substr(2));
    return std::string(path);
  }
  const std::string current = currentDirectory();
  if (path[0] == '\\' || path[0] == '/') return current.substr(0, 2) + std::string(path);
  std::string out = current;
  if (out.back() != '\\') out += '\\';
  return out + std::string(path);
}

std::optional<std::u16string> widePath(const char* path) {
  if (!path) return std::nullopt;
  auto full = absolute(path);
  if (!full) return std::nullopt;
  return widen(*full);
}

std::optional<std::string> hostPath(const char* path) {
  const auto wide = widePath(path);
  return wide ? hostPathOf(wide->c_str()) : std::nullopt;
}

BOOL fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

DWORD errnoToError(int err, const std::string& host) {
  std::error_code ec;
  switch (err) {
    case ENOENT:
      return fs::is_directory(fs::path(host).parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace qv::platform::ansi

namespace {

namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;
namespace wide = qv::platform::wide;
using ansi::errnoToError;
using ansi::fail;

// Drive kinds live beside the drive folders: "drive_d.kind" holds the number.
fs::path kindFile(char letter) {
  return fs::path(qv::platform::machineRoot()) / (std::string("drive_") + qv::platform::ascii::lower(letter) + ".kind");
}

// The characters copied without the terminator; when `size` is too small,
// the size needed including it and nothing written.
template <class Char>
UINT copyOut(const std::basic_string<Char>& text, Char* buffer, UINT size) {
  const auto length = static_cast<UINT>(text.size());
  if (!buffer || size <= length) return length + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = 0;
  return length;
}

constexpr std::string_view kTempFolder = "C:\\WINDOWS\\Temp\\";

// A wide folder call's answer narrowed into an ANSI buffer, with its counts:
// the characters copied, or the size needed when the buffer is short.
UINT narrowedCall(const std::function<UINT(LPWSTR, UINT)>& wideCall, LPSTR buffer, UINT size) {
  WCHAR text[MAX_PATH] = {};
  const UINT n = wideCall(text, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return n;
  return copyOut(ansi::narrow(std::u16string_view(text, n)), buffer, size);
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return copyOut(std::string(qv::platform::kWindowsDirectory), buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return copyOut(wide::ascii(qv::platform::kSystemDirectory), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return narrowedCall([](LPWSTR w, UINT n) { return GetSystemDirectoryW(w, n); }, buffer, size);
}

DWORD GetTempPathW(DWORD chars, LPWSTR buffer) {
  if (auto host = qv::platform::toHostPath(kTempFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
  }
  return copyOut(wide::ascii(kTempFolder), buffer, chars);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return narrowedCall([](LPWSTR w, UINT n) { return static_cast<UINT>(GetTempPathW(n, w)); }, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) { return copyOut(ansi::currentDirectory(), buffer, size); }

BOOL SetCurrentDirectoryA(LPCSTR path) {
  auto full = path ? ansi::absolute(path) : std::nullopt;
  auto host = ansi::hostPath(path);
  std::error_code ec;
  if (!full || !host || !fs::is_directory(*host, ec)) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  while (full->size() > 3 && full->back() == '\\') full->pop_back();
  ansi::setCurrentDirectory(*full);
  return TRUE;
}


UINT GetDriveTypeA(LPCSTR rootPath) {
  const std::string root = rootPath ? std::string(rootPath) : ansi::currentDirectory().substr(0, 3);
  const bool isRoot = (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/'))) && ansi::hasDrive(root);
  if (!isRoot) return DRIVE_NO_ROOT_DIR;
  const char letter = qv::platform::ascii::lower(root[0]);
  if (letter == 'c') return DRIVE_FIXED;
  std::error_code ec;
  if (!fs::is_directory(fs::path(qv::platform::machineRoot()) / (std::string("drive_") + letter), ec))
    return DRIVE_NO_ROOT_DIR;
  std::ifstream in(kindFile(letter));
  UINT kind = DRIVE_NO_ROOT_DIR;
  if (!(in >> kind)) return DRIVE_NO_ROOT_DIR;
  return kind;
}

namespace qv::platform::drives {
namespace {

bool addDrive(char letter, UINT kind) {
  letter = ascii::lower(letter);
  if (letter < 'a' || letter > 'z' || letter == 'c') return false;
  std::error_code ec;
  fs::create_directories(fs::path(machineRoot()) / (std::string("drive_") + letter), ec);
  if (ec) return false;
  std::ofstream out(kindFile(letter), std::ios::trunc);
  out << kind << "\n";
  return static_cast<bool>(out);
}

void setProgramPath(const char* windowsPath) { ansi::setProgramPath(windowsPath ? windowsPath : ""); }

std::pair<std::string, std::string> processPaths() {
  std::lock_guard lock(ansi::paths().mutex);
  return {ansi::paths().current, ansi::paths().program};
}

void restoreProcessPaths(const std::pair<std::string, std::string>& saved) {
  std::lock_guard lock(ansi::paths().mutex);
  ansi::paths().current = saved.first;
  ansi::paths().program = saved.second;
}

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().addDrive = &addDrive;
  hooks::testHooks().setProgramPath = &setProgramPath;
  hooks::testHooks().processPaths = &processPaths;
  hooks::testHooks().restoreProcessPaths = &restoreProcessPaths;
  return true;
}();

}  // namespace
}  // namespace qv::platform::drives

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
    SetLastError(errnoToError(ENOENT, *host));
    return 0;
  }
  const auto length = static_cast<DWORD>(full->size());
  if (!shortPath || size <= length) return length + 1;
  std::memcpy(shortPath, full->c_str(), full->size() + 1);
  return length;
}
