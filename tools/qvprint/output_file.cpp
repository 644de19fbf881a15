#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qv::qvprint {
namespace {

namespace fs = std::filesystem;

constexpr int kPartialNameAttempts = 16;
// The core writes in many small blocks; gather them into fewer system calls.
constexpr size_t kWriteBufferBytes = 256 * 1024;
constexpr mode_t kNewFileMode = 0666;  // less the umask
// The most one kernel copy call is asked to move; it loops until the end.
constexpr size_t kKernelCopyBytes = size_t{1} << 30;

// The kernel cannot move these bytes between these two files: copy them by hand.
bool cannotMove(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EBADF || error == EOPNOTSUPP;
}

std::string randomSuffix() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 8; ++i) s += kHex[rd() % 16];
  return s;
}

std::string errnoText() { return std::strerror(errno); }

// Puts `from` in the place of `to`, whether or not `to` exists. Renamed over
// a file, a new file's data is written out at once on some file systems
// (ext4 spares a crash an empty file that way): tens of milliseconds for a
// page's stream, and an output is no job whose state must survive a crash.
// Exchanged with the old file, whose name then goes, it is not.
int replaceFile(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;  // the old file, now under the new one's name
    // Not a file to remove (a folder made there since): both go back, and
    // the rename says why it cannot be replaced.
    ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
  }
  return ::rename(from.c_str(), to.c_str());
}

// A listening Unix-domain socket takes the stream as a client's.
int connectSocket(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

Expected<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path) {
  if (path.empty()) return Error{"empty output file name"};
  std::unique_ptr<OutputFile> out(new OutputFile);
  out->path_ = path;
  out->buffer_.resize(kWriteBufferBytes);
  if (path == kStandardOutputName) {
    out->kind_ = Kind::StandardOutput;
    out->partial_ = "standard output";
    out->fd_ = STDOUT_FILENO;
    return out;
  }

  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Error{path + ": is a directory"};
    if (!S_ISREG(st.st_mode)) {
      out->kind_ = Kind::InPlace;
      out->partial_ = path;
      out->fd_ = S_ISSOCK(st.st_mode) ? connectSocket(path) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (out->fd_ < 0) return Error{path + ": cannot open for writing: " + errnoText()};
      out->ownsFd_ = true;
      return out;
    }
  }

  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec))
    return Error{path + ": cannot write: directory " + parent.string() + " does not exist"};
  for (int attempt = 0; attempt < kPartialNameAttempts && out->fd_ < 0; ++attempt) {
    out->partial_ = path + ".part-" + randomSuffix();
    // Watched before it exists, so an interrupt between creating and
    // watching cannot leave it behind; a name already taken is let go.
    out->cleanup_ = std::make_unique<RemoveOnInterrupt>(out->partial_);
    // Exclusive: never reuse or clobber an existing file.
    out->fd_ = ::open(out->partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (out->fd_ >= 0) break;
    const int error = errno;
    out->cleanup_.reset();
    if (error != EEXIST) return Error{out->partial_ + ": cannot create: " + std::strerror(error)};
  }
  if (out->fd_ < 0) return Error{path + ": cannot create a partial file beside it"};
  out->ownsFd_ = true;
  return out;
}

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  if (kind_ == Kind::File && !committed_ && !partial_.empty()) {
    std::error_code ec;
    fs::remove(partial_, ec);
  }
}

bool OutputFile::fail(const std::string& what) {
  if (failure_.empty()) failure_ = partial_ + ": " + what;
  return false;
}

bool OutputFile::drain() {
  size_t done = 0;
  while (done < buffered_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffered_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write failed: " + (n < 0 ? errnoText() : std::string("nothing written")));
    done += static_cast<size_t>(n);
  }
  buffered_ = 0;
  return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
  if (!failure_.empty() || fd_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  written_ += bytes;
  while (bytes > 0) {
    const size_t n = std::min(bytes, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, p, n);
    buffered_ += n;
    p += n;
    bytes -= n;
    if (buffered_ == buffer_.size() && !drain()) return false;
  }
  return true;
}

bool OutputFile::copyFrom(const std::string& source) {
  if (!failure_.empty() || fd_ < 0) return false;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (errno == ENOENT) return true;
    return fail("cannot read " + source + ": " + errnoText());
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return fail("cannot read " + source + ": not a regular file");
  if (!drain()) return false;
  // copy_file_range between files, sendfile into anything else, and the
  // write buffer where neither can; each carries on where the last stopped.
  bool tryRange = true, trySendfile = true;
  for (;;) {
    ssize_t n = -1;
    if (tryRange) {
      n = ::copy_file_range(in, nullptr, fd_, nullptr, kKernelCopyBytes, 0);
      if (n < 0 && cannotMove(errno)) {
        tryRange = false;
        continue;
      }
    } else if (trySendfile) {
      n = ::sendfile(fd_, in, nullptr, kKernelCopyBytes);
      if (n < 0 && cannotMove(errno)) {
        trySendfile = false;
        continue;
      }
    } else {
      n = ::read(in, buffer_.data(), buffer_.size());
      if (n > 0) {
        buffered_ = static_cast<size_t>(n);
        if (!drain()) return false;
      } else if (n < 0 && errno != EINTR) {
        return fail("cannot read " + source + ": " + errnoText());
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write failed: " + errnoText());
    if (n == 0) return true;
    written_ += static_cast<uint64_t>(n);
  }
}

bool OutputFile::linkFrom(const std::string& source) {
  if (kind_ != Kind::File || !failure_.empty() || fd_ < 0 || written_ != 0 || buffered_ != 0) return false;
  struct stat partial {};
  if (::fstat(fd_, &partial) != 0) return false;
  // Linked beside the partial file, then renamed over it: the partial
  // name always holds a file, and an interrupt removes either name.
  const std::string linked = partial_ + ".link";
  RemoveOnInterrupt watch(linked);
  if (::link(source.c_str(), linked.c_str()) != 0) return false;
  const int fd = ::open(linked.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  // The output keeps the mode a new file gets, not the source's.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, partial.st_mode & 07777) != 0 ||
      replaceFile(linked, partial_) != 0) {
    if (fd >= 0) ::close(fd);
    ::unlink(linked.c_str());
    return false;
  }
  ::close(fd_);
  fd_ = fd;
  written_ = static_cast<uint64_t>(st.st_size);
  return true;
}

Status OutputFile::flush() {
  if (failure_.empty() && fd_ >= 0) drain();
  if (!failure_.empty()) return Error{failure_};
  return {};
}

Status OutputFile::commit() {
  if (committed_) return {};
  if (fd_ < 0) return Error{path_ + ": already closed"};
  if (failure_.empty()) drain();
  if (ownsFd_) {
    const int closed = ::close(fd_);
    if (closed != 0 && failure_.empty()) fail("write failed: " + errnoText());
  }
  fd_ = -1;
  if (!failure_.empty()) return Error{failure_};
  if (kind_ == Kind::File) {
    if (replaceFile(partial_, path_) != 0)
      return Error{path_ + ": cannot move " + partial_ + " into place: " + errnoText()};
  }
  committed_ = true;
  cleanup_.reset();
  return {};
}

}  // namespace qv::qvprint
