#include "stream_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv::decode {
StreamWindow::StreamWindow(int fd, size_t size, size_t pieceBytes)
    : size_(size), piece_(std::max<size_t>(pieceBytes, 1)), fd_(fd) {
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

const uint8_t* StreamWindow::load(size_t at, size_t n) {
  // Held whole: every request within the stream is met above.
  if (fd_ < 0) return data_ + at;
  const size_t want = std::max(n, std::min(piece_, at <= size_ ? size_ - at : 0));
  // What is held from `at` on moves to the front instead of being read again.
  const size_t kept = at >= base_ && at - base_ < held_ ? held_ - (at - base_) : 0;
  if (buffer_.size() < want) {
    std::vector<uint8_t> larger(want);
    if (kept) std::memcpy(larger.data(), data_ + (at - base_), kept);
    buffer_.swap(larger);
  } else if (kept) {
    std::memmove(buffer_.data(), data_ + (at - base_), kept);
  }
  data_ = buffer_.data();
  base_ = at;
  held_ = want;
  for (size_t got = kept; got < want;) {
    const ssize_t r = ::pread(fd_, buffer_.data() + got, want - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (!fault_)
        fault_ = DecodeError{at + got, "cannot read the stream at byte " + std::to_string(at + got) + ": " +
                                           (r < 0 ? std::strerror(errno) : "the file ends early")};
      std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got), buffer_.begin() + static_cast<std::ptrdiff_t>(want),
                uint8_t{0});
      break;
    }
    got += static_cast<size_t>(r);
  }
  return data_;
}

}  // namespace qv::decode
