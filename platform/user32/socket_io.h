// Whole reads and writes on the stream sockets by which the processes of the
// machine reach each other's windows.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace qv::platform::win {

// False when the peer closed, failed or sent nothing for `waitMs` between pieces.
inline bool readWhole(int fd, uint8_t* p, size_t n, int waitMs) {
  while (n) {
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, waitMs) <= 0) return false;
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

inline bool writeWhole(int fd, const uint8_t* p, size_t n) {
  while (n) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace qv::platform::win
