// Whole reads and writes on the stream sockets by which the processes of the
// machine reach each other's windows.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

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

// Listens at `path` (a stale socket there replaced) and serves each client
// on its own thread: what a client asks may wait for a window's loop.
// False when nothing could listen there.
inline bool serveEachClient(const std::string& path, void (*serve)(int client)) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  constexpr int kBacklog = 8;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return false;
  }
  std::thread([fd, serve] {
    for (;;) {
      const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::thread(serve, client).detach();
    }
  }).detach();
  return true;
}

}  // namespace qv::platform::win
