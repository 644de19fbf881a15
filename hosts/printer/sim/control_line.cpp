// One exchange on the simulated printer's control socket.
#include "printersim/control_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

ControlClients::~ControlClients() {
  for (const Client& c : clients_) ::close(c.fd);
}

void ControlClients::add(int fd, int64_t now) { clients_.push_back({fd, now + kControlLineMs, {}}); }

void ControlClients::appendPollFds(std::vector<pollfd>& fds) const {
  for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
}

std::optional<std::string> ControlClients::take(Client& c, bool* more) {
  if (more) *more = false;
  char buf[kMaxControlLine];
  const ssize_t n = ::recv(c.fd, buf, kMaxControlLine - c.line.size(), 0);
  if (n > 0) {
    const std::string_view got(buf, static_cast<size_t>(n));
    const size_t newline = got.find('\n');
    c.line.append(got.substr(0, newline));
    if (newline != std::string_view::npos) return run_(c.line);
    if (c.line.size() >= kMaxControlLine)
      return "error: a control line is at most " + std::to_string(kMaxControlLine - 1) + " bytes";
    if (more) *more = true;
    return std::nullopt;
  }
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return run_(c.line);
  return std::nullopt;
}

void ControlClients::answer(const Client& c, const std::string& reply) {
  const std::string line = reply + "\n";
  [[maybe_unused]] const ssize_t n = ::send(c.fd, line.data(), line.size(), MSG_NOSIGNAL);
  ::close(c.fd);
}

void ControlClients::read(std::span<const pollfd> polled) {
  std::vector<Client> open;
  for (size_t i = 0; i < clients_.size(); ++i) {
    Client& c = clients_[i];
    std::optional<std::string> reply;
    if (i < polled.size() && polled[i].revents) reply = take(c);
    if (reply)
      answer(c, *reply);
    else
      open.push_back(std::move(c));
  }
  clients_ = std::move(open);
}

void ControlClients::dropLate(int64_t now) {
  std::erase_if(clients_, [&](Client& c) {
    if (now < c.deadline) return false;
    // What came since the last read may finish the line; a part line of a
    // client that did not finish in time is not run.
    std::optional<std::string> reply;
    bool more = true;
    while (!reply && more) reply = take(c, &more);
    answer(c, reply ? *reply : "error: no whole control line within " + std::to_string(kControlLineMs) + " ms");
    return true;
  });
}

}  // namespace qv::printersim
