// The printer's control clients: a line is run once whole, and a client at
// its deadline gets a last look before it is refused. Time is given as the
// machine's clock would read it, so nothing here depends on how fast it runs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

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

}  // namespace
}  // namespace qv::printersim
