// Where the command stream goes.
//
//   "-"                 standard output, written in place
//   a device node,      opened and written in place, never replaced: the
//   FIFO or socket      stream is for whatever listens there
//   anything else       a regular file, written beside its final name and
//                       renamed into place only when complete, so a failed
//                       run never leaves a partial file that looks finished;
//                       SIGINT and SIGTERM remove the partial file too
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expected.h"
#include "interrupt_cleanup.h"

namespace qv::qvprint {

inline constexpr const char* kStandardOutputName = "-";

class OutputFile {
 public:
  enum class Kind { File, InPlace, StandardOutput };

  // A regular file is "<path>.part-<random>" in the same directory (so the
  // rename stays on one file system) until commit(). Refuses a path that
  // names a directory or whose directory does not exist.
  static Expected<std::unique_ptr<OutputFile>> create(const std::string& path);
  // Removes the partial file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends; after the first failure nothing more is written and commit()
  // fails with that failure.
  bool write(const void* data, size_t bytes);
  // Appends the whole file at `source` (nothing when it does not exist),
  // moved by the kernel where it can (copy_file_range, sendfile), else
  // through the write buffer: never the whole file in memory. A source that
  // cannot be read fails this output as a write does.
  bool copyFrom(const std::string& source);
  // Makes the whole file at `source` this output, before anything is
  // written, by a second link to it in place of a copy; the caller must
  // neither change `source` nor keep it but remove it. False, with this
  // output as it was, where that cannot be done (not a regular file,
  // another file system, bytes already written): then copyFrom().
  bool linkFrom(const std::string& source);
  // Everything written so far reaches the file.
  Status flush();
  // Flushes, closes and, for a regular file, renames into place.
  Status commit();

  Kind kind() const { return kind_; }
  // The first write failure, empty while there is none.
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return path_; }
  // The file being written: the partial file, or the path itself in place.
  const std::string& partialPath() const { return partial_; }
  uint64_t bytesWritten() const { return written_; }

 private:
  OutputFile() = default;
  bool fail(const std::string& what);
  bool drain();

  Kind kind_ = Kind::File;
  std::string path_, partial_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;
  std::string failure_;
  uint64_t written_ = 0;
  bool committed_ = false;
  std::unique_ptr<RemoveOnInterrupt> cleanup_;
};

}  // namespace qv::qvprint
