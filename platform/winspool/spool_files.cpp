#include "platform/machine/spool_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"
#include "machine/run_folder.h"
#include "machine/switches.h"
#include "machine/test_hooks.h"
#include "winspool/spool_switches.h"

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

// The spool files this process writes, each held open under an exclusive
// lock until its job is complete or gone; the system drops the lock when
// the process ends, however it ends.
struct HeldFiles {
  std::mutex mutex;
  std::map<DWORD, int> fds;
};

HeldFiles& heldFiles() {
  static HeldFiles* files = new HeldFiles;
  return *files;
}

void release(DWORD jobId) {
  HeldFiles& h = heldFiles();
  std::lock_guard lock(h.mutex);
  const auto it = h.fds.find(jobId);
  if (it == h.fds.end()) return;
  ::close(it->second);
  h.fds.erase(it);
}

// Takes `size` bytes from the room a test left under `key`; how many of them
// fit. A full disk takes none.
size_t roomFor(std::string_view key, size_t size) {
  const std::string& root = machineRoot();
  if (!switches::everSet(root)) return size;
  if (switches::diskFull(root)) return 0;
  const int64_t room = switches::value(key);
  if (room <= 0) return size;
  const size_t fits = std::min<uint64_t>(size, static_cast<uint64_t>(room - 1));
  switches::set(key, room - static_cast<int64_t>(fits));
  if (fits < size && switches::value(kRoomFillsDisk)) switches::fillDisk(true);
  return fits;
}

// A spool file opened for writing and locked as one writer's; -1, the
// error set, when it cannot be made or another writer holds it.
int openHeld(const char* path, int flags) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) {
    SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : errno == EEXIST ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> spoolFilePath(DWORD jobId) { return spoolPath(jobId); }

size_t printedRoomFor(size_t size) { return roomFor(kPrintedRoom, size); }

bool holdSpoolFile(DWORD jobId) {
  const auto path = spoolPath(jobId);
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  int fd = openHeld(path->c_str(), 0);
  if (fd < 0) return false;
  // A file left by an earlier job of the same number is not this job's. It
  // is replaced, never truncated: its data may live on under another name
  // (a job's output linked out of it).
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size != 0 || st.st_nlink != 1) {
    ::close(fd);
    ::unlink(path->c_str());
    fd = openHeld(path->c_str(), O_EXCL);
    if (fd < 0) return false;
  }
  HeldFiles& h = heldFiles();
  std::lock_guard lock(h.mutex);
  if (const auto old = h.fds.find(jobId); old != h.fds.end()) ::close(old->second);
  h.fds[jobId] = fd;
  return true;
}

bool spoolWriterGone(DWORD jobId) {
  const auto path = spoolPath(jobId);
  if (!path) return false;
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool gone = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return gone;
}

namespace {

// Writes as much of `size` bytes as the test room allows; 0 or the errno
// that stopped it.
int writeAll(int fd, const uint8_t* bytes, size_t size) {
  const size_t fits = roomFor(kSpoolRoom, size);
  size_t done = 0;
  while (done < fits) {
    const ssize_t n = ::write(fd, bytes + done, fits - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return fits < size ? ENOSPC : 0;
}

bool failedWrite(int error) {
  SetLastError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  return false;
}

}  // namespace

bool appendSpoolData(DWORD jobId, const void* data, size_t size) {
  if (data == nullptr && size != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  {
    // The writer holding the file appends through its own descriptor, with
    // no store transaction: a job deleted since is one whose file was
    // released (here) or unlinked (by another process).
    HeldFiles& h = heldFiles();
    std::lock_guard lock(h.mutex);
    if (const auto it = h.fds.find(jobId); it != h.fds.end()) {
      struct stat st {};
      if (::fstat(it->second, &st) != 0 || st.st_nlink == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      const int error = writeAll(it->second, bytes, size);
      return error == 0 || failedWrite(error);
    }
  }
  if (!jobStatus(jobId)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const auto path = spoolPath(jobId);
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  int error = writeAll(fd, bytes, size);
  if (::close(fd) != 0 && !error) error = errno;
  return error == 0 || failedWrite(error);
}

bool syncSpoolFile(DWORD jobId) {
  if (switches::value(kSpoolSyncFails)) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  const auto path = spoolPath(jobId);
  if (!path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  const bool synced = ::fdatasync(fd) == 0;
  ::close(fd);
  if (!synced) SetLastError(ERROR_WRITE_FAULT);
  return synced;
}

bool completeSpoolJob(DWORD jobId) {
  const auto status = jobStatus(jobId);
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A job spooled by appends alone (the framework's road) has its size
  // counted here, from its file, as the queue lists it.
  struct stat file{};
  if (const auto path = spoolPath(jobId); path && ::stat(path->c_str(), &file) == 0)
    db::transact(true, [&](db::Transaction& t) -> DWORD {
      auto s = t.prepare("UPDATE jobs SET size = ? WHERE id = ?");
      s.bind(1, std::min<int64_t>(file.st_size, UINT32_MAX)).bind(2, int64_t{jobId});
      s.run();
      return ERROR_SUCCESS;
    });
  // Held until the job is runnable: a job whose status could not be
  // changed is still this process's to delete.
  if (!setJobStatus(jobId, *status & ~JOB_STATUS_SPOOLING)) return false;
  release(jobId);
  return true;
}

namespace {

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

[[maybe_unused]] const bool spoolReadHooked = (hooks::testHooks().readSpoolFile = &readSpoolFile, true);

}  // namespace

std::optional<SpoolFileReader> SpoolFileReader::open(DWORD jobId) {
  const auto status = jobStatus(jobId);
  const auto path = spoolPath(jobId);
  if (!status || (*status & JOB_STATUS_SPOOLING) || !path) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  SpoolFileReader reader;
  reader.file_ = std::fopen(path->c_str(), "rb");
  if (reader.file_ == nullptr) {
    std::error_code e;
    if (!std::filesystem::exists(*path, e)) return reader;
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  // The caller's blocks are the reads: no second buffer in between.
  std::setvbuf(reader.file_, nullptr, _IONBF, 0);
  return reader;
}

SpoolFileReader::SpoolFileReader(SpoolFileReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

SpoolFileReader& SpoolFileReader::operator=(SpoolFileReader&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

SpoolFileReader::~SpoolFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

std::optional<size_t> SpoolFileReader::read(uint8_t* buffer, size_t size) {
  if (file_ == nullptr || size == 0) return size_t{0};
  const size_t n = std::fread(buffer, 1, size, file_);
  if (n == 0 && std::ferror(file_)) {
    SetLastError(ERROR_READ_FAULT);
    return std::nullopt;
  }
  return n;
}

void removeSpoolFile(DWORD jobId) {
  release(jobId);
  if (const auto path = spoolPath(jobId)) {
    std::error_code e;
    std::filesystem::remove(*path, e);
  }
}

}  // namespace qv::platform::spooler
