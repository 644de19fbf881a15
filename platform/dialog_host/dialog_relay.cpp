// The relay: the dialogs of a printer, shown by a process with nobody to
// answer them, answered where the job came from.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "dialog_relay_protocol.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/shown_word.h"
#include "platform/machine/wide.h"

namespace qv::platform::dialogs {
namespace {

constexpr int kPollMs = 50;
constexpr size_t kMaxBlock = 64 * 1024;
// Dialogs served at once: a few may wait together; a connection past these
// is closed unanswered, so that a flood of them costs no thread.
constexpr size_t kMaxServed = 8;
// A client's first dialog is due this long after it heard who answers, in
// real time: a guard against a stalled client, which a machine clock sped up
// for a test must not shorten.
constexpr std::chrono::seconds kFirstDialogDue{30};

// The relay answers the spooler's dialogs: its user is the one of the
// spooler's ready file (this process's user while no spooler is ready).
uid_t spoolerUser() {
  struct stat st {};
  const std::optional<std::string> ready = spooler::spoolerReadyPath();
  return ready && ::stat(ready->c_str(), &st) == 0 ? st.st_uid : ::geteuid();
}

bool peerIsSpoolersUser(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == spoolerUser();
}

// Another process's dialog, as the terminal shows it: its lines kept, their
// control bytes quoted.
std::string shownDialog(std::string_view dialog) {
  std::string out;
  for (size_t at = 0; at <= dialog.size();) {
    const size_t nl = std::min(dialog.find('\n', at), dialog.size());
    out += shownWord(dialog.substr(at, nl - at), dialog.size());
    if (nl < dialog.size()) out += '\n';
    at = nl + 1;
  }
  return out;
}

void sendAll(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

}  // namespace

std::string relayPath(std::u16string_view printer) {
  // The name kept to what a socket path may hold.
  std::string name;
  for (char c : utf16ToUtf8(printer).value_or("printer"))
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
  return machineRoot() + "/run/dialogs/" + name + ".sock";
}

struct DialogRelay::State {
  std::string path;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  bool byScript = false;
  std::mutex m;  // the script's lines and the terminal, one dialog at a time
  std::vector<std::pair<WORD, std::string>> script;
  std::thread acceptor;
  struct Served {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<Served> served;  // the acceptor's own

  bool stopped() const { return stopping.load(); }

  // Waits for `fd` to be readable; false once stopping or past `until`.
  bool readable(int fd, std::optional<clock::RealClock::time_point> until = std::nullopt) const {
    while (!stopped()) {
      const clock::RealClock::time_point now = clock::RealClock::now();
      if (until && now >= *until) return false;
      pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      const auto left = until ? std::chrono::ceil<std::chrono::milliseconds>(*until - now).count() : kPollMs;
      const int wait = static_cast<int>(std::min<int64_t>(kPollMs, left));
      if (::poll(p, 2, wait) > 0) return !(p[1].revents & POLLIN);
    }
    return false;
  }

  std::optional<std::string> takeAnswer(WORD id) {
    std::lock_guard l(m);
    for (auto it = script.begin(); it != script.end(); ++it)
      if (it->first == id || it->first == 0) {
        std::string line = std::move(it->second);
        script.erase(it);
        return line;
      }
    return std::nullopt;
  }

  // A command line from the person at the terminal, checked before it goes.
  std::optional<std::string> askPerson(const std::string& dialog, int conn) {
    std::lock_guard l(m);
    std::cerr << shownDialog(dialog) << std::flush;
    std::string buffer;
    for (;;) {
      pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {conn, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      if (::poll(p, 3, kPollMs) <= 0) continue;
      // The dialog ended meanwhile (another thread closed it), or we stop.
      if ((p[1].revents & (POLLIN | POLLHUP)) || (p[2].revents & POLLIN)) return std::nullopt;
      char chunk[256];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<size_t>(n));
      for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        std::string why;
        if (const auto action = parsePersonLine(line, &why)) return action->describe();
        std::cerr << why << "\n> " << std::flush;
      }
    }
  }

  void serve(int conn) {
    sendAll(conn, std::string(byScript ? kRelayByScript : kRelayByPerson) + "\n");
    std::string buffer;
    // A dialog host sends its dialog as soon as it hears who answers; a
    // client that sends none in time gives its place up.
    std::optional<clock::RealClock::time_point> firstDue = clock::RealClock::now() + kFirstDialogDue;
    while (readable(conn, firstDue)) {
      char chunk[4096];
      const ssize_t n = ::recv(conn, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<size_t>(n));
      if (buffer.size() > kMaxBlock) break;
      const size_t end = buffer.find(kRelayBlockEnd);
      if (end == std::string::npos) continue;
      const std::string dialog = buffer.substr(0, end);
      buffer.erase(0, end + std::strlen(kRelayBlockEnd));
      firstDue.reset();
      unsigned id = 0;
      const size_t head = dialog.find("[dialog ");
      if (head == std::string::npos || std::sscanf(dialog.c_str() + head, "[dialog %u", &id) != 1) break;
      const std::optional<std::string> answer =
          byScript ? takeAnswer(static_cast<WORD>(id)) : askPerson(dialog, conn);
      if (!answer) break;  // none: the dialog is answered Cancel
      sendAll(conn, *answer + "\n");
    }
    ::close(conn);
  }

  void accept() {
    while (readable(listenFd)) {
      const int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      for (auto it = served.begin(); it != served.end();) {
        if (!it->done.load()) {
          ++it;
          continue;
        }
        it->thread.join();
        it = served.erase(it);
      }
      if (served.size() >= kMaxServed || !peerIsSpoolersUser(conn)) {
        ::close(conn);
        continue;
      }
      // A dialog may come while another waits for its answer.
      Served& one = served.emplace_back();
      one.thread = std::thread([this, conn, &one] {
        serve(conn);
        one.done = true;
      });
    }
  }
};

std::unique_ptr<DialogRelay> DialogRelay::open(const std::u16string& printer, std::optional<std::string> scriptText,
                                               std::string* why) {
  auto s = std::make_shared<State>();
  s->path = relayPath(printer);
  if (scriptText) {
    s->byScript = true;
    const auto parsed = parseScript(*scriptText, why);
    if (!parsed) return nullptr;
    for (const auto& [id, action] : *parsed) s->script.emplace_back(id, action.describe());
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(s->path).parent_path(), ec);
  ::chmod(std::filesystem::path(s->path).parent_path().c_str(), 0700);
  sockaddr_un addr{};
  if (s->path.size() >= sizeof addr.sun_path) {
    *why = "the relay's socket path is too long: " + s->path;
    return nullptr;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, s->path.c_str(), s->path.size() + 1);
  s->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s->listenFd < 0 || ::pipe2(s->stopPipe, O_CLOEXEC) != 0) {
    *why = std::string("cannot make the relay's socket: ") + std::strerror(errno);
    return nullptr;
  }
  // One relay per printer: a socket nobody listens on is a stale one.
  if (::connect(s->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    *why = "another process already answers the dialogs of this printer (" + s->path + ")";
    ::close(s->listenFd);
    return nullptr;
  }
  ::close(s->listenFd);
  s->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::unlink(s->path.c_str());
  if (s->listenFd < 0 || ::bind(s->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s->listenFd, 8) != 0) {
    *why = "cannot listen on " + s->path + ": " + std::strerror(errno);
    if (s->listenFd >= 0) ::close(s->listenFd);
    return nullptr;
  }
  s->acceptor = std::thread([st = s.get()] { st->accept(); });
  return std::unique_ptr<DialogRelay>(new DialogRelay(std::move(s)));
}

DialogRelay::DialogRelay(std::shared_ptr<State> state) : state_(std::move(state)) {}

DialogRelay::~DialogRelay() {
  state_->stopping = true;
  [[maybe_unused]] const ssize_t n = ::write(state_->stopPipe[1], "x", 1);
  state_->acceptor.join();
  for (State::Served& one : state_->served) one.thread.join();
  ::unlink(state_->path.c_str());
  ::close(state_->listenFd);
  ::close(state_->stopPipe[0]);
  ::close(state_->stopPipe[1]);
}

}  // namespace qv::platform::dialogs
