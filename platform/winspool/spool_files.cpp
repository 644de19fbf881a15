#include "platform/spool_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "machine/run_folder.h"

namespace qv::platform::spooler {
namespace {

namespace db = qv::platform::db;

std::optional<std::string> spoolPath(DWORD jobId) {
  auto folder = run::folder();
  if (!folder) return std::nullopt;
  return *folder + "/job-" + std::to_string(jobId) + ".spl";
}

// The job's status, or nothing for a job the machine does not hold.
std::optional<DWORD> jobStatus(DWORD jobId) {
  std::optional<DWORD> status;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT status FROM jobs WHERE id = ?");
    s.bind(1, int64_t{jobId});
    if (s.step()) status = static_cast<DWORD>(s.integer(0));
    return ERROR_SUCCESS;
  });
  return status;
}

}  // namespace

std::optional<std::string> spoolFilePath(DWORD jobId) { return spoolPath(jobId); }

bool appendSpoolData(DWORD jobId, const void* data, size_t size) {
  if (!jobStatus(jobId) || (data == nullptr && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const auto path = spoolPath(jobId);
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::FILE* file = std::fopen(path->c_str(), "ab");
  if (file == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

bool completeSpoolJob(DWORD jobId) {
  const auto status = jobStatus(jobId);
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return setJobStatus(jobId, *status & ~JOB_STATUS_SPOOLING);
}

std::optional<std::vector<uint8_t>> readSpoolFile(DWORD jobId) {
  const auto status = jobStatus(jobId);
  const auto path = spoolPath(jobId);
  if (!status || (*status & JOB_STATUS_SPOOLING) || !path) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    // A completed job that wrote nothing has an empty spool file.
    std::error_code e;
    if (!std::filesystem::exists(*path, e)) return std::vector<uint8_t>{};
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeSpoolFile(DWORD jobId) {
  if (const auto path = spoolPath(jobId)) {
    std::error_code e;
    std::filesystem::remove(*path, e);
  }
}

}  // namespace qv::platform::spooler
