#include "file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace qv::qvprint {
namespace {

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
  if (::fstat(STDOUT_FILENO, &st) != 0) return std::nullopt;
  return identity(st);
}

bool samePlace(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> fileA = identityOf(a), fileB = identityOf(b);
  if (fileA || fileB) return fileA == fileB;
  const std::filesystem::path pathA(a), pathB(b);
  if (pathA.filename() != pathB.filename()) return false;
  auto folder = [](const std::filesystem::path& p) {
    return p.parent_path().empty() ? std::string(".") : p.parent_path().string();
  };
  const std::optional<FileIdentity> folderA = identityOf(folder(pathA)), folderB = identityOf(folder(pathB));
  return folderA && folderA == folderB;
}

bool folderOfExists(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  return parent.empty() || std::filesystem::is_directory(parent, ec);
}

}  // namespace qv::qvprint
