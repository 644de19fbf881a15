// C library file access by Windows path.
#include "platform/files.h"

#include <cerrno>
#include <optional>
#include <string>

#include "platform/lasterror.h"
#include "machine/machine.h"

namespace qv::platform {

std::FILE* openFile(const char* windowsPath, const char* mode) {
  if (!windowsPath || !mode) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<std::string> host = toHostPath(windowsPath);
  if (!host) {
    errno = ENOENT;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  return std::fopen(host->c_str(), mode);
}

}  // namespace qv::platform
