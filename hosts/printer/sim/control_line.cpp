// One exchange on the simulated printer's control socket.
#include "printersim/control_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qv::printersim {
namespace {

ControlReply broken(std::string why) { return {ControlReply::Kind::Broken, std::move(why)}; }

// The line out, then the answer line back on the connected socket `fd`.
ControlReply converse(int fd, const std::string& said, int replyMs) {
  std::string unsent;  // why the line did not go, if it did not
  for (size_t at = 0; at < said.size();) {
    const ssize_t n = ::send(fd, said.data() + at, said.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      unsent = std::strerror(errno);
      break;
    }
    at += static_cast<size_t>(n);
  }
  const auto failed = [&](const std::string& what) {
    return broken(unsent.empty() ? what : "the line could not be sent: " + unsent);
  };
  // A printer that refused before it took the line said why already: that
  // answer is read without waiting.
  const int wait = unsent.empty() ? replyMs : 0;
  std::string answer;
  while (answer.size() < kMaxControlReplyBytes) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return failed("no answer within " + std::to_string(replyMs) + " ms");
    if (ready < 0) return failed(std::string("cannot wait for the answer: ") + std::strerror(errno));
    char buf[256];
    const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, kMaxControlReplyBytes - answer.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      answer.append(buf, static_cast<size_t>(n));
      if (const size_t newline = answer.find('\n'); newline != std::string::npos) {
        answer.resize(newline);
        return {ControlReply::Kind::Answered, std::move(answer)};
      }
      continue;
    }
    // The printer closes once it has answered: an end or a reset before
    // the whole line is a broken exchange, one after it is none of ours.
    if (n < 0) return failed(std::string("the answer could not be read: ") + std::strerror(errno));
    return failed(answer.empty() ? "the printer hung up without an answer" : "the printer's answer broke off");
  }
  return {ControlReply::Kind::Answered, std::move(answer)};
}

}  // namespace

ControlReply exchangeControlLine(const std::string& socketPath, const std::string& line, int replyMs) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return {};
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return broken(std::string("cannot make a socket: ") + std::strerror(errno));
  ControlReply reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) reply = converse(fd, line + "\n", replyMs);
  ::close(fd);
  return reply;
}

int64_t ControlClients::clockMs() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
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
