// The simulated printer's control socket as its clients use it: one line
// out, the printer's answer back ("ok ..." or "error: ...").
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::printersim {

// The printer answers at once; a reply longer than this is cut.
inline constexpr size_t kMaxControlReplyBytes = 4096;

// Sends `line` (without its newline) to the control socket at `socketPath`
// and returns all the printer answered; nothing when no printer listens or
// it says nothing for `replyMs` milliseconds.
std::optional<std::string> exchangeControlLine(const std::string& socketPath, const std::string& line, int replyMs);

// A control client has this long (on the machine's clock) for its line.
inline constexpr int64_t kControlLineMs = 2000;
inline constexpr size_t kMaxControlLine = 256;

// The printer's side: control connections whose lines are still coming,
// read beside the data and never waited on. A whole line (or what came
// before the client's end) is run, answered, and the client let go.
class ControlClients {
 public:
  using Run = std::function<std::string(const std::string& line)>;
  explicit ControlClients(Run run) : run_(std::move(run)) {}
  ~ControlClients();
  ControlClients(const ControlClients&) = delete;
  ControlClients& operator=(const ControlClients&) = delete;

  size_t size() const { return clients_.size(); }
  // Takes the connected socket `fd` (non-blocking); `now` on the machine's clock.
  void add(int fd, int64_t now);
  // One entry per client, in order, for poll().
  void appendPollFds(std::vector<pollfd>& fds) const;
  // Reads the clients whose entries poll() marked, in the order given.
  void read(std::span<const pollfd> polled);
  // Refuses the clients whose time ran out by `now`, after a last look at
  // what came since their last read: a line that made it is still run.
  void dropLate(int64_t now);

 private:
  struct Client {
    int fd;
    int64_t deadline;
    std::string line;
  };
  // Takes what came; the answer once the line is whole or the client ended.
  // `more`: something came, so more may follow at once.
  std::optional<std::string> take(Client& c, bool* more = nullptr);
  static void answer(const Client& c, const std::string& reply);

  Run run_;
  std::vector<Client> clients_;
};

}  // namespace qv::printersim
