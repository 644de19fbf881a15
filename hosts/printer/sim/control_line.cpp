// One exchange on the simulated printer's control socket.
#include "printersim/control_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qv::printersim {

std::optional<std::string> exchangeControlLine(const std::string& socketPath, const std::string& line, int replyMs) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  const std::string said = line + "\n";
  std::string reply;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, said.data(), said.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(said.size());
  while (ok && reply.size() < kMaxControlReplyBytes) {
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    ssize_t n = 0;
    if (::poll(&p, 1, replyMs) != 1 || (n = ::recv(fd, buf, sizeof buf, 0)) < 0) ok = false;
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return reply;
}

}  // namespace qv::printersim
