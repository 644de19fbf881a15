// The spool file of a spooler job: the bytes a driver writes for the job,
// kept in the machine's run/ folder beside the job's row. Not a Windows
// interface: the framework host appends, the spooler (or qvprint) reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::platform::spooler {

// Appends `size` bytes to the job's spool file (made on first use), in one
// write where the system takes it whole; the process holding the file
// writes through its held descriptor, without a store transaction. False
// with ERROR_INVALID_PARAMETER for a job the machine does not hold; a file
// that cannot be opened gives ERROR_ACCESS_DENIED, one the disk has no room
// for ERROR_DISK_FULL, any other failed write ERROR_WRITE_FAULT.
bool appendSpoolData(DWORD jobId, const void* data, size_t size);

// Made when a spooling job is added: the job's spool file, empty and held
// locked by this process until the job is complete or removed, so that a
// job left spooling by a process that ended is known as such. False with
// ERROR_DISK_FULL, ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION.
bool holdSpoolFile(DWORD jobId);

// The spooling job's writer has ended without completing or removing it
// (no process holds its spool file, or the file is gone).
bool spoolWriterGone(DWORD jobId);

// The job's spool file reaches the disk, so that a job queued with it
// survives a crash with its bytes; false with ERROR_WRITE_FAULT when the
// file cannot be made durable. A job that wrote nothing has nothing to sync.
bool syncSpoolFile(DWORD jobId);

// The job has all its bytes: its spooling status is cleared, the file
// becomes readable and this process lets go of it.
bool completeSpoolJob(DWORD jobId);

// A completed job's spool file read as a stream, a block at a time, so a
// reader never holds the whole file.
class SpoolFileReader {
 public:
  // Nothing, with ERROR_FILE_NOT_FOUND, for a job still spooling or
  // unknown; a completed job that wrote nothing reads as empty.
  static std::optional<SpoolFileReader> open(DWORD jobId);
  SpoolFileReader(SpoolFileReader&&) noexcept;
  SpoolFileReader& operator=(SpoolFileReader&&) noexcept;
  ~SpoolFileReader();
  // The next bytes, at most `size`, into `buffer`: 0 at the end of the
  // file, nothing with ERROR_READ_FAULT when it cannot be read.
  std::optional<size_t> read(uint8_t* buffer, size_t size);

 private:
  SpoolFileReader() = default;
  std::FILE* file_ = nullptr;
};

// Where the job's spool file lives on the host (it may not exist yet).
std::optional<std::string> spoolFilePath(DWORD jobId);

// Removes the job's spool file, if any (the job row is the spooler's).
void removeSpoolFile(DWORD jobId);

}  // namespace qv::platform::spooler
