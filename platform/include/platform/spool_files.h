// The spool file of a spooler job: the bytes a driver writes for the job,
// kept in the machine's run/ folder beside the job's row. Not a Windows
// interface: the framework host appends, the spooler (or qvprint) reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qv::platform::spooler {

// Appends `size` bytes to the job's spool file (made on first use). False
// with ERROR_INVALID_PARAMETER for a job the machine does not hold; a file
// that cannot be opened or written gives ERROR_ACCESS_DENIED or
// ERROR_NOT_ENOUGH_MEMORY.
bool appendSpoolData(DWORD jobId, const void* data, size_t size);

// The job has all its bytes: its spooling status is cleared and the file
// becomes readable.
bool completeSpoolJob(DWORD jobId);

// The whole spool file of a completed job (empty when nothing was written);
// nothing with ERROR_FILE_NOT_FOUND while the job is still spooling or
// unknown, e.g. after SetJobW deleted it.
std::optional<std::vector<uint8_t>> readSpoolFile(DWORD jobId);

// Where the job's spool file lives on the host (it may not exist yet).
std::optional<std::string> spoolFilePath(DWORD jobId);

// Removes the job's spool file, if any (the job row is the spooler's).
void removeSpoolFile(DWORD jobId);

}  // namespace qv::platform::spooler
