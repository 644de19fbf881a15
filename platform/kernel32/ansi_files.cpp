// ANSI file, folder and drive calls over the machine's drives.
#include "platform/ansi_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "kernel32/ansi_path.h"
#include "platform/ascii.h"
#include "kernel32/file_in_use.h"
#include "platform/ansi_file_ops.h"
#include "platform/wide.h"
#include "machine/machine.h"
#include "machine/test_hooks.h"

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

std::u16string widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::string narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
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

std::optional<std::string> hostPath(const char* path) {
  if (!path) return std::nullopt;
  auto full = absolute(path);
  if (!full) return std::nullopt;
  auto utf8 = utf16ToUtf8(widen(*full));
  if (!utf8) return std::nullopt;
  return toHostPath(*utf8);
}

}  // namespace qv::platform::ansi

namespace {

namespace fs = std::filesystem;
namespace ansi = qv::platform::ansi;

// Drive kinds live beside the drive folders: "drive_d.kind" holds the number.
fs::path kindFile(char letter) {
  return fs::path(qv::platform::machineRoot()) / (std::string("drive_") + qv::platform::ascii::lower(letter) + ".kind");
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

UINT copyOut(const std::string& text, LPSTR buffer, UINT size) {
  const auto length = static_cast<UINT>(text.size());
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, text.c_str(), length + 1);
  return length;
}

bool isDriveRoot(const std::string& absolutePath) {
  return absolutePath.size() <= 3 && absolutePath.size() >= 2 && absolutePath[1] == ':';
}

constexpr const char* kTempDirectory = "C:\\WINDOWS\\Temp\\";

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

BOOL DeleteFileA(LPCSTR path) {
  auto host = ansi::hostPath(path);
  if (!host) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  // A link is deleted as itself, whatever it leads to.
  struct stat st{};
  if (::lstat(host->c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (qv::platform::files::isInUseHost(*host)) return fail(ERROR_SHARING_VIOLATION);
  }
  if (::unlink(host->c_str()) != 0) return fail(errnoToError(errno, *host));
  qv::platform::files::moveInUseMark(*host, {});
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  auto host = ansi::hostPath(path);
  if (!host) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  if (::mkdir(host->c_str(), 0700) != 0) {
    const DWORD e = errno == ENOENT ? ERROR_PATH_NOT_FOUND : errnoToError(errno, *host);
    return fail(e);
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  auto full = path ? ansi::absolute(path) : std::nullopt;
  if (full && isDriveRoot(*full)) return fail(ERROR_ACCESS_DENIED);
  auto host = ansi::hostPath(path);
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

// Read-only is the owner's write bit, not what access() says: a process
// running as root may write anything, yet a file marked read-only stays so.
DWORD GetFileAttributesA(LPCSTR path) {
  auto host = ansi::hostPath(path);
  if (!host) {
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st{};
  if (::stat(host->c_str(), &st) != 0) {
    SetLastError(errnoToError(errno, *host));
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat lst{};
  const DWORD link = ::lstat(host->c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | link;
  return ((st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY) | link;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  auto host = ansi::hostPath(path);
  if (!host) return fail(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  struct stat st{};
  if (::lstat(host->c_str(), &st) != 0) return fail(errnoToError(errno, *host));
  // A link has no attributes of its own here; what it leads to is not ours to change.
  if (S_ISLNK(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{S_IWUSR}) : (mode | S_IWUSR);
  if (::chmod(host->c_str(), mode) != 0) return fail(errnoToError(errno, *host));
  return TRUE;
}

BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists) {
  auto from = ansi::hostPath(source);
  auto to = ansi::hostPath(destination);
  if (!from || !to) return fail(source && destination ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  std::error_code ec;
  if (!fs::is_regular_file(*from, ec)) return fail(errnoToError(ENOENT, *from));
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
  fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return copyOut(std::string(qv::platform::kWindowsDirectory), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return copyOut(std::string(qv::platform::kSystemDirectory), buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  if (auto host = ansi::hostPath(kTempDirectory)) {
    std::error_code ec;
    fs::create_directories(*host, ec);
  }
  return copyOut(kTempDirectory, buffer, size);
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

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string program = ansi::programPath();
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (program.size() >= size) {
    std::memcpy(buffer, program.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size - 1;
  }
  std::memcpy(buffer, program.c_str(), program.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(program.size());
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

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().addDrive = &addDrive;
  hooks::testHooks().setProgramPath = &setProgramPath;
  return true;
}();

}  // namespace
}  // namespace qv::platform::drives
