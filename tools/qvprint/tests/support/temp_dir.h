// A fresh folder for one test, removed with the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::qvprint::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// The whole of a file; empty when it can't be read.
std::vector<uint8_t> fileBytes(const std::string& path);

}  // namespace qv::qvprint::test
