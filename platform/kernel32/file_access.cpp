#include "platform/machine/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <cerrno>

#include "advapi32/security_descriptor.h"
#include "kernel32/file_stream.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"

namespace qv::platform::files {
namespace {

namespace fs = std::filesystem;

bool mayRead(const security::Caller& caller, const struct stat& st) {
  if (caller.system) return true;
  if (caller.uid == st.st_uid) return (st.st_mode & S_IRUSR) != 0;
  return (st.st_mode & S_IROTH) != 0;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

HANDLE failed(DWORD e) {
  SetLastError(e);
  return INVALID_HANDLE_VALUE;
}

DWORD openError(int err, bool last) {
  if (err == ENOENT) return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (err == ENOMEM) return ERROR_NOT_ENOUGH_MEMORY;
  return ERROR_ACCESS_DENIED;  // ELOOP and ENOTDIR among them: a link on the way
}

}  // namespace

HANDLE openInsideFor(const security::Caller& caller, std::u16string_view path, std::u16string_view folder) {
  try {
    auto file = utf16ToUtf8(path);
    auto dir = utf16ToUtf8(folder);
    if (!file || !dir || file->empty() || dir->empty()) return failed(ERROR_INVALID_PARAMETER);
    // Both map by name, ".." already resolved; nothing on disk is trusted
    // beyond the folder itself.
    auto hostFile = toHostPath(*file);
    auto hostDir = toHostPath(*dir);
    if (!hostFile || !hostDir) return failed(ERROR_PATH_NOT_FOUND);
    const fs::path relative = fs::path(*hostFile).lexically_relative(fs::path(*hostDir));
    if (relative.empty() || relative.is_absolute()) return failed(ERROR_ACCESS_DENIED);
    std::vector<std::string> names;
    for (const fs::path& part : relative) {
      const std::string name = part.string();
      if (name.empty() || name == "." || name == "..") return failed(ERROR_ACCESS_DENIED);
      names.push_back(name);
    }
    Fd at;
    at.fd = ::open(hostDir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at.fd < 0) return failed(openError(errno, false));
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      Fd next;
      next.fd = ::openat(at.fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next.fd < 0) return failed(openError(errno, false));
      std::swap(at.fd, next.fd);
    }
    // Non-blocking, so a FIFO put in the way cannot hold the server.
    Fd opened;
    opened.fd = ::openat(at.fd, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0) return failed(openError(errno, true));
    struct stat st {};
    if (::fstat(opened.fd, &st) != 0 || !S_ISREG(st.st_mode)) return failed(ERROR_ACCESS_DENIED);
    // This process's user is the one a test makes it act as, if any.
    const uid_t own = security::actsAsUser().value_or(static_cast<uint32_t>(::geteuid()));
    if (st.st_uid != own && st.st_uid != 0) return failed(ERROR_ACCESS_DENIED);
    if (!mayRead(caller, st)) return failed(ERROR_ACCESS_DENIED);
    ::fcntl(opened.fd, F_SETFL, ::fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK);
    auto stream = std::make_shared<FileStream>(opened.fd, true);
    opened.fd = -1;
    HANDLE h = handles::add(std::move(stream));
    if (!h) return failed(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    return failed(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace qv::platform::files
