// The printer's control clients: a line is run once whole, and a client at
// its deadline gets a last look before it is refused. Time is given as the
// clients' clock would read it, so nothing here depends on how fast it runs.
// And the client's side: an answer read whole stands, and a broken exchange
// is told apart from a printer that is not there.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "printersim/control_line.h"

namespace qv::printersim {
namespace {

constexpr int64_t kAccepted = 1000;
constexpr int64_t kDeadline = kAccepted + kControlLineMs;

// The client's end of a connection the printer took at `kAccepted`.
struct Connection {
  int client = -1;
  int printer = -1;
  Connection() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    client = fds[0];
    printer = fds[1];
  }
  ~Connection() { ::close(client); }
  void send(const std::string& s) const {
    ASSERT_EQ(::send(client, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
  }
  // What the printer answered; empty while it said nothing.
  std::string answer() const {
    char buf[512];
    const ssize_t n = ::recv(client, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
};

TEST(ControlClients, AClientAtItsDeadlineHasWhatCameSinceItsLastReadRun) {
  struct Case {
    const char* name;
    std::vector<std::string> beforeRead;  // sent and read while in time
    std::string atDeadline;               // sent after the last read
    bool closes;                          // the client ends its side
    int64_t now;
    std::string answer;
    std::vector<std::string> run;
  };
  const std::string late = "error: no whole control line within " + std::to_string(kControlLineMs) + " ms\n";
  const Case cases[] = {
      {"whole line just at the deadline", {}, "status\n", false, kDeadline, "ok status\n", {"status"}},
      {"the rest of a line at the deadline", {"sta"}, "tus\n", false, kDeadline, "ok status\n", {"status"}},
      {"a part line at the deadline", {"sta"}, "tu", false, kDeadline, late, {}},
      {"nothing at the deadline", {}, "", false, kDeadline, late, {}},
      {"a part line then the client's end", {"sta"}, "tus", true, kDeadline, "ok status\n", {"status"}},
      {"a whole line before the deadline waits for its read", {}, "status\n", false, kDeadline - 1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> ran;
    ControlClients clients([&](const std::string& line) {
      ran.push_back(line);
      return "ok " + line;
    });
    Connection conn;
    clients.add(conn.printer, kAccepted);
    for (const std::string& part : c.beforeRead) {
      conn.send(part);
      std::vector<pollfd> fds;
      clients.appendPollFds(fds);
      fds[0].revents = POLLIN;
      clients.read(fds);
    }
    if (!c.atDeadline.empty()) conn.send(c.atDeadline);
    if (c.closes) ::shutdown(conn.client, SHUT_WR);
    clients.dropLate(c.now);
    EXPECT_EQ(conn.answer(), c.answer);
    EXPECT_EQ(ran, c.run);
    EXPECT_EQ(clients.size(), c.answer.empty() ? 1u : 0u);
  }
}

// A control socket of the test's own in a private folder, played by the test.
class Listener {
 public:
  Listener() {
    char folder[] = "/tmp/qvctl.XXXXXX";
    if (::mkdtemp(folder)) folder_ = folder;
    path_ = folder_ + "/control";
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }
  bool listen() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return !folder_.empty() && fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
           ::listen(fd_, 4) == 0;
  }
  // The next client, once its line (or part of it) has come; -1 if none
  // came within `ms`.
  int acceptWithLine(int ms = 30000) const {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, ms) != 1) return -1;
    const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    pollfd line{conn, POLLIN, 0};
    if (conn >= 0 && ::poll(&line, 1, ms) == 1) return conn;
    if (conn >= 0) ::close(conn);
    return -1;
  }

 private:
  std::string folder_, path_;
  int fd_ = -1;
};

TEST(ControlExchange, TellsAnAnswerFromABrokenExchangeAndFromNoPrinter) {
  using Kind = ControlReply::Kind;
  struct Case {
    const char* name;
    bool listens;
    int replyMs;
    // The printer's side, given the client whose line came; none: the
    // printer never takes the client.
    std::function<void(int conn)> printer;
    Kind kind;
    std::string text;
  };
  // Closing with the client's bytes unread resets the client's end.
  const auto readPartThenClose = [](const char* answer) {
    return [answer](int conn) {
      char part[3];
      EXPECT_EQ(::recv(conn, part, sizeof part, 0), static_cast<ssize_t>(sizeof part));
      const ssize_t length = static_cast<ssize_t>(std::strlen(answer));
      EXPECT_EQ(::send(conn, answer, std::strlen(answer), MSG_NOSIGNAL), length);
      ::close(conn);
    };
  };
  const Case cases[] = {
      {"nobody listens", false, 30000, nullptr, Kind::NoPrinter, ""},
      {"the printer never answers", true, 0, nullptr, Kind::Broken, "no answer within 0 ms"},
      {"the printer hangs up on the line", true, 30000, readPartThenClose(""), Kind::Broken,
       std::string("the answer could not be read: ") + std::strerror(ECONNRESET)},
      {"the printer answers, then the connection is reset", true, 30000, readPartThenClose("ok set\n"),
       Kind::Answered, "ok set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listener listener;
    if (c.listens) {
      ASSERT_TRUE(listener.listen());
    }
    std::future<ControlReply> reply = std::async(std::launch::async, [&] {
      return exchangeControlLine(listener.path(), "set 20 0", c.replyMs);
    });
    if (c.printer) {
      const int conn = listener.acceptWithLine();
      EXPECT_GE(conn, 0) << "the client's line never came";
      if (conn >= 0) c.printer(conn);
    }
    const ControlReply got = reply.get();
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.text, c.text);
  }
}

}  // namespace
}  // namespace qv::printersim
