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

// What one exchange came to. A client that never reached a printer and one
// whose exchange broke once connected are told apart: only the first means
// that no printer listens.
struct ControlReply {
  enum class Kind { Answered, NoPrinter, Broken };
  Kind kind = Kind::NoPrinter;
  // Answered: the printer's answer line without its newline; Broken: what
  // went wrong after connecting.
  std::string text;
};

// Sends `line` (without its newline) to the control socket at `socketPath`
// and reads the printer's one answer line, waiting `replyMs` milliseconds
// at most for each piece of it. An answer read whole stands whatever the
// connection does after it, and one the printer sent before it took the
// line (a refusal) is still read.
ControlReply exchangeControlLine(const std::string& socketPath, const std::string& line, int replyMs);

// A control client has this long for its line, in real milliseconds: the
// guard against a stalled client is no timing of the printer's, so a
// machine clock sped up for a test must not cut a client off that the
// scheduler merely held back between its connect and its line.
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

  // The clock of the clients' deadlines: real milliseconds, never the
  // machine's clock.
  static int64_t clockMs();

  size_t size() const { return clients_.size(); }
  // Takes the connected socket `fd` (non-blocking) at `now` (clockMs()).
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
