// Whether two names reach the same file, judged by device and inode, so
// that a symbolic link, a hard link or another spelling is seen through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::qvprint {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file a path reaches, following links; nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string& path);
// The file standard output is open on.
std::optional<FileIdentity> identityOfStandardOutput();

// Whether two paths name one file, made or not: an existing file by its
// identity, one not made yet by its folder's identity and its name.
bool samePlace(const std::string& a, const std::string& b);

// Whether the folder a file would be created in exists.
bool folderOfExists(const std::string& path);

}  // namespace qv::qvprint
