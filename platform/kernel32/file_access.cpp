#include "platform/file_access.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "machine/machine.h"
#include "platform/wide.h"

namespace qv::platform::files {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> resolved(std::u16string_view path) {
  auto utf8 = utf16ToUtf8(path);
  if (!utf8 || utf8->empty()) return std::nullopt;
  auto host = toHostPath(*utf8);
  if (!host) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::canonical(*host, ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace

bool resolvesInside(std::u16string_view path, std::u16string_view folder) {
  try {
    auto file = resolved(path);
    auto dir = resolved(folder);
    if (!file || !dir) return false;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return false;
    auto f = file->begin();
    for (auto d = dir->begin(); d != dir->end(); ++d, ++f)
      if (f == file->end() || *f != *d) return false;
    return f != file->end();
  } catch (const std::exception&) {
    return false;
  }
}

bool callerMayRead(const security::Caller& caller, std::u16string_view path) {
  try {
    auto file = resolved(path);
    if (!file) return false;
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0) return false;
    if (caller.system) return true;
    if (caller.uid == st.st_uid) return (st.st_mode & S_IRUSR) != 0;
    return (st.st_mode & S_IROTH) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qv::platform::files
