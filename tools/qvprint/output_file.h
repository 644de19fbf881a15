// An output written beside its final name and renamed into place only when
// complete, so a failed run never leaves a partial file that looks finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "expected.h"

namespace qv::qvprint {

class OutputFile {
 public:
  // Creates "<path>.part-<random>" in the same directory (so the rename
  // stays on one file system). Refuses a path that names a directory or
  // whose directory does not exist.
  static Expected<std::unique_ptr<OutputFile>> create(const std::string& path);
  // Removes the partial file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends; after the first failure nothing more is written and commit()
  // fails with that failure.
  bool write(const void* data, size_t bytes);
  // Flushes, closes and renames into place.
  Status commit();

  // The first write failure, empty while there is none.
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return path_; }
  const std::string& partialPath() const { return partial_; }
  uint64_t bytesWritten() const { return written_; }

 private:
  OutputFile() = default;
  std::string path_, partial_;
  std::FILE* file_ = nullptr;
  std::string failure_;
  uint64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace qv::qvprint
