#include "file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace qv::qvprint {
namespace {

constexpr int kStandardOutputFd = 1;

FileIdentity identity(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity(st);
}

std::optional<FileIdentity> identityOfStandardOutput() {
  struct stat st {};
  if (::fstat(kStandardOutputFd, &st) != 0) return std::nullopt;
  return identity(st);
}

bool folderOfExists(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  return parent.empty() || std::filesystem::is_directory(parent, ec);
}

}  // namespace qv::qvprint
