// The port monitor's entries over the port kinds of the machine.
#include "portmon/port_monitor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/machine/clock.h"
#include "platform/machine/folder_watch.h"
#include "platform/lasterror.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/wide.h"  // utf16ToUtf8
#include "platform/sync.h"
#include "printersim/control_line.h"

namespace qv::spooler {
namespace {

namespace sp = qv::platform::spooler;
namespace clk = qv::platform::clock;

// The send buffer holds a few of the monitor's pieces, so neither side wakes
// for every piece, and is still small enough that a printer that stops
// reading stops the writes soon, as a real one stops the cable. The kernel
// doubles it and counts its own overhead, so the cable holds 32 to 64 KiB:
// well under the zeros a cancelled job is flushed with, so a printer that
// takes nothing times that flush out whatever was in flight before, instead
// of swallowing it when the job was stopped early.
constexpr int kSendBufferBytes = 32 * 1024;
// A read of a port whose peer is gone pauses this long before it fails, so
// a reader that retries at once does not spin.
constexpr DWORD kGoneReadPauseMs = 100;
constexpr mode_t kFileMode = 0600;
// The simulated printer answers its control socket at once.
constexpr int kControlReplyMs = 5000;
// How long the spooler waits on a printer that is still drawing a document
// before it looks whether to wait on; the verdict's file ends the wait.
constexpr DWORD kVerdictPollMs = 100;

// One opened channel; its descriptor lives as long as any call holds it.
struct Channel {
  int fd = -1;
  bool socket = false;
  pid_t peer = 0;  // the simulated printer's process; 0 for a file or device
  std::atomic<bool> gone{false};
  ~Channel() {
    if (fd >= 0) ::close(fd);
  }
};

struct Port {
  PortMonitor* monitor = nullptr;
  std::u16string name;
  sp::PortRoute route;
  int wakeFd = -1;
  std::atomic<bool> closing{false};
  std::mutex stateMutex;  // channel, docOpen, timeouts
  std::shared_ptr<Channel> channel;
  bool docOpen = false;
  DWORD docJob = 0;  // the spooler's job whose document is open; 0 for the monitor's own
  COMMTIMEOUTS timeouts{};
  std::mutex writeMutex, readMutex;
  // Reads that ended well, and whether one has since the channel was last
  // made: a reader that failed on a lost channel has then seen the new one.
  std::atomic<bool> everRead{false}, readOnChannel{false};
  ~Port() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, std::shared_ptr<Port>> ports;
  // Closed ports stay here so a later call on their handle is still traced
  // (and the handle's address is not handed out again).
  std::unordered_map<const void*, std::shared_ptr<Port>> closed;
  std::unordered_set<const PortMonitor*> monitors;
};

Registry& registry() {
  static Registry r;
  return r;
}

void trace(const Port& port, const char* entry, DWORD bytes, DWORD done, BOOL result);

// The open port of a handle; a call on a closed port's handle is traced as
// a failed call of `entry`.
std::shared_ptr<Port> findPort(HANDLE h, const char* entry) {
  std::shared_ptr<Port> gone;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().ports.find(h);
    if (it != registry().ports.end()) return it->second;
    auto c = registry().closed.find(h);
    if (c != registry().closed.end()) gone = c->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  if (gone) trace(*gone, entry, 0, 0, FALSE);
  return nullptr;
}

PortMonitor* findMonitor(HANDLE h) {
  std::lock_guard lock(registry().mutex);
  auto* m = static_cast<PortMonitor*>(h);
  return registry().monitors.count(m) ? m : nullptr;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD errorOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ECONNREFUSED:
    case ENXIO:
    case ENODEV:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_FILE_NOT_FOUND;
  }
}

bool peerGone(int e) { return e == EPIPE || e == ECONNRESET || e == EIO || e == ENOTCONN || e == EBADF; }

std::shared_ptr<Channel> connectPrinter(const std::string& path, DWORD* error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  auto ch = std::make_shared<Channel>();
  ch->socket = true;
  ch->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ch->fd < 0) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  const int size = kSendBufferBytes;
  ::setsockopt(ch->fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  if (::connect(ch->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = errorOfErrno(errno);
    return nullptr;
  }
  ::fcntl(ch->fd, F_SETFL, ::fcntl(ch->fd, F_GETFL) | O_NONBLOCK);
  ucred cred{};
  socklen_t credSize = sizeof cred;
  if (::getsockopt(ch->fd, SOL_SOCKET, SO_PEERCRED, &cred, &credSize) == 0) ch->peer = cred.pid;
  return ch;
}

std::shared_ptr<Channel> openDevice(const std::string& path, DWORD* error) {
  auto ch = std::make_shared<Channel>();
  ch->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (ch->fd < 0) {
    *error = errorOfErrno(errno);
    return nullptr;
  }
  // A terminal line passes the printer's bytes as they are.
  termios tio{};
  if (::tcgetattr(ch->fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(ch->fd, TCSANOW, &tio);
  }
  return ch;
}

std::shared_ptr<Channel> openFile(const std::string& path, DWORD* error) {
  auto ch = std::make_shared<Channel>();
  ch->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (ch->fd < 0) {
    *error = errorOfErrno(errno);
    return nullptr;
  }
  return ch;
}

enum class Wait { Ready, TimedOut, Closing };

// Waits for `events` on `fd` (none: only for the time) until `end` on the
// clock. Waiting for the simulated printer holds the machine's clock at real
// speed while the printer works, so a starved printer still has its time.
Wait waitFor(const Port& port, const Channel* ch, short events, const clk::Timeout& end) {
  const int fd = ch ? ch->fd : -1;
  clk::PeerWait peer(ch ? ch->peer : 0);
  for (;;) {
    if (port.closing) return Wait::Closing;
    // Polled once more when the time is up: what came meanwhile counts.
    const bool last = end.expired();
    pollfd fds[2] = {{port.wakeFd, POLLIN, 0}, {fd, events, 0}};
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, last ? 0 : peer.pollMilliseconds(end));
    if (port.closing) return Wait::Closing;
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && fd >= 0 && fds[1].revents) return Wait::Ready;
    if (last) return Wait::TimedOut;
    peer.look();
  }
}

// A total time-out of COMMTIMEOUTS; none when both are 0.
clk::Timeout timeoutOf(DWORD constant, DWORD multiplier, DWORD bytes) {
  const uint64_t total = uint64_t{constant} + uint64_t{multiplier} * bytes;
  return clk::Timeout(total == 0 ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(total, INFINITE - 1)));
}

void trace(const Port& port, const char* entry, DWORD bytes, DWORD done, BOOL result) {
  port.monitor->record({entry, port.name, bytes, done, result, result ? ERROR_SUCCESS : GetLastError()});
}

BOOL openPort(HANDLE hMonitor, LPWSTR name, PHANDLE handle) {
  PortMonitor* monitor = findMonitor(hMonitor);
  if (!monitor) return fail(ERROR_INVALID_HANDLE);
  const std::u16string portName(name ? std::u16string_view(name) : std::u16string_view());
  auto done = [&](BOOL r) {
    monitor->record({"OpenPort", portName, 0, 0, r, r ? ERROR_SUCCESS : GetLastError()});
    return r;
  };
  if (!handle || !name || portName.empty()) return done(fail(ERROR_INVALID_PARAMETER));
  *handle = nullptr;
  std::optional<sp::PortRoute> route = sp::portRoute(portName);
  if (!route) return done(FALSE);
  auto port = std::make_shared<Port>();
  port->monitor = monitor;
  port->name = portName;
  port->route = std::move(*route);
  port->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (port->wakeFd < 0) return done(fail(ERROR_NOT_ENOUGH_MEMORY));
  {
    std::lock_guard lock(registry().mutex);
    registry().ports.emplace(port.get(), port);
  }
  *handle = port.get();
  SetLastError(ERROR_SUCCESS);
  return done(TRUE);
}

BOOL setPortTimeOuts(HANDLE h, LPCOMMTIMEOUTS timeouts, DWORD) {
  auto port = findPort(h, "SetPortTimeOuts");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  if (!timeouts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    trace(*port, "SetPortTimeOuts", 0, 0, FALSE);
    return FALSE;
  }
  {
    std::lock_guard lock(port->stateMutex);
    port->timeouts = *timeouts;
  }
  trace(*port, "SetPortTimeOuts", 0, 0, TRUE);
  return TRUE;
}

// One line to the simulated printer's control socket and its answer line;
// nothing when no printer listens or the exchange broke off.
std::optional<std::string> printerControl(const std::u16string& port, const std::string& line) {
  const std::optional<std::string> path = sp::printerControlSocketPath(port);
  if (!path) return std::nullopt;
  printersim::ControlReply reply = printersim::exchangeControlLine(*path, line, kControlReplyMs);
  if (reply.kind != printersim::ControlReply::Kind::Answered) return std::nullopt;
  return std::move(reply.text);
}

// The port's channel, opened afresh unless one stands (a file is opened
// afresh for every document); false with *error when the target does not
// answer. Holds the port's state lock.
bool ensureChannel(Port& port, DWORD* error) {
  if (port.channel && !port.channel->gone && port.route.kind != sp::PortKind::File) return true;
  std::shared_ptr<Channel> ch;
  switch (port.route.kind) {
    case sp::PortKind::File: ch = openFile(port.route.target, error); break;
    case sp::PortKind::Device: ch = openDevice(port.route.target, error); break;
    case sp::PortKind::SimulatedPrinter: ch = connectPrinter(port.route.target, error); break;
  }
  if (!ch) return false;
  port.channel = std::move(ch);
  port.readOnChannel = false;
  return true;
}

// The channel a read or write goes through. A printer that went away and
// came back (stopped and started again between jobs) is connected to again
// for the monitor's own exchanges (its status, its questions before a
// job); inside a job's document the lost channel stays lost, so that the
// spooler prints the job again from its start instead of sending the rest
// of it to a printer that never saw its start.
std::shared_ptr<Channel> channelFor(Port& port) {
  std::lock_guard lock(port.stateMutex);
  if (port.channel && port.channel->gone && port.docJob == 0 && port.route.kind != sp::PortKind::File) {
    DWORD error = 0;
    ensureChannel(port, &error);
  }
  return port.channel;
}

BOOL startDocPort(HANDLE h, LPWSTR, DWORD jobId, DWORD level, LPBYTE docInfo) {
  auto port = findPort(h, "StartDocPort");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  auto done = [&](BOOL r) {
    trace(*port, "StartDocPort", 0, 0, r);
    return r;
  };
  DWORD error = 0;
  if (port->monitor->takeFailedStart(&error)) return done(fail(error));
  if (level != 1 || !docInfo) return done(fail(level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER));
  if (port->closing) return done(fail(ERROR_INVALID_HANDLE));
  // The printer is told whose document comes before any of it, so that it
  // can say after the end what became of it.
  if (jobId && port->route.kind == sp::PortKind::SimulatedPrinter)
    printerControl(port->name, "job " + std::to_string(jobId));
  std::lock_guard lock(port->stateMutex);
  if (!ensureChannel(*port, &error)) return done(fail(error));
  port->docOpen = true;
  port->docJob = jobId;
  SetLastError(ERROR_SUCCESS);
  return done(TRUE);
}

BOOL writePort(HANDLE h, LPBYTE buffer, DWORD size, LPDWORD written) {
  auto port = findPort(h, "WritePort");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  DWORD count = 0;
  auto done = [&](BOOL r) {
    if (written) *written = count;
    trace(*port, "WritePort", size, count, r);
    return r;
  };
  if (!written || (!buffer && size)) return done(fail(ERROR_INVALID_PARAMETER));
  std::shared_ptr<Channel> ch;
  COMMTIMEOUTS t{};
  {
    std::lock_guard lock(port->stateMutex);
    if (!port->docOpen) return done(fail(ERROR_INVALID_HANDLE));
    t = port->timeouts;
  }
  ch = channelFor(*port);
  if (!ch || ch->gone) return done(fail(ERROR_FILE_NOT_FOUND));
  std::lock_guard lock(port->writeMutex);
  const clk::Timeout end = timeoutOf(t.WriteTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier, size);
  // The bytes are offered first and waited for only when the channel has
  // no room: a printer that keeps up costs a call per write, not two.
  while (count < size) {
    if (port->closing) return done(fail(ERROR_INVALID_HANDLE));
    const ssize_t n = ch->socket ? ::send(ch->fd, buffer + count, size - count, MSG_NOSIGNAL)
                                 : ::write(ch->fd, buffer + count, size - count);
    if (n > 0) {
      count += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      const Wait w = waitFor(*port, ch.get(), POLLOUT, end);
      if (w == Wait::Closing) return done(fail(ERROR_INVALID_HANDLE));
      if (w == Wait::TimedOut) return done(fail(ERROR_OUT_OF_PAPER));
      continue;
    }
    if (n < 0 && !peerGone(errno)) return done(fail(errorOfErrno(errno)));
    ch->gone = true;
    return done(fail(ERROR_FILE_NOT_FOUND));
  }
  SetLastError(ERROR_SUCCESS);
  return done(TRUE);
}

BOOL readPort(HANDLE h, LPBYTE buffer, DWORD size, LPDWORD read) {
  auto port = findPort(h, "ReadPort");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  DWORD count = 0;
  auto done = [&](BOOL r) {
    if (read) *read = count;
    trace(*port, "ReadPort", size, count, r);
    return r;
  };
  if (!read || (!buffer && size)) return done(fail(ERROR_INVALID_PARAMETER));
  std::shared_ptr<Channel> ch;
  COMMTIMEOUTS t{};
  {
    std::lock_guard lock(port->stateMutex);
    t = port->timeouts;
  }
  if (port->route.kind != sp::PortKind::File) ch = channelFor(*port);
  const uint64_t total = uint64_t{t.ReadTotalTimeoutConstant} + uint64_t{t.ReadTotalTimeoutMultiplier} * size;
  const clk::Timeout end = total ? timeoutOf(t.ReadTotalTimeoutConstant, t.ReadTotalTimeoutMultiplier, size)
                                 : clk::Timeout(kDefaultReadWaitMs);
  // A file sends nothing back: the read waits its time and brings nothing.
  if (port->route.kind == sp::PortKind::File) {
    if (waitFor(*port, nullptr, 0, end) == Wait::Closing) return done(fail(ERROR_INVALID_HANDLE));
    SetLastError(ERROR_SUCCESS);
    return done(TRUE);
  }
  if (!ch || ch->gone) {
    if (waitFor(*port, nullptr, 0, clk::Timeout(kGoneReadPauseMs)) == Wait::Closing)
      return done(fail(ERROR_INVALID_HANDLE));
    return done(fail(ERROR_FILE_NOT_FOUND));
  }
  std::lock_guard lock(port->readMutex);
  if (size == 0) return done(TRUE);
  for (;;) {
    const Wait w = waitFor(*port, ch.get(), POLLIN, end);
    if (w == Wait::Closing) return done(fail(ERROR_INVALID_HANDLE));
    if (w == Wait::TimedOut) break;
    const ssize_t n = ch->socket ? ::recv(ch->fd, buffer, size, 0) : ::read(ch->fd, buffer, size);
    if (n > 0) {
      count = static_cast<DWORD>(n);
      break;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    ch->gone = true;
    return done(fail(ERROR_FILE_NOT_FOUND));
  }
  {
    std::lock_guard state(port->stateMutex);
    port->everRead = true;
    if (port->channel == ch) port->readOnChannel = true;
  }
  SetLastError(ERROR_SUCCESS);
  return done(TRUE);
}

BOOL endDocPort(HANDLE h) {
  auto port = findPort(h, "EndDocPort");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  {
    std::lock_guard lock(port->stateMutex);
    port->docOpen = false;
    port->docJob = 0;
    // A file holds one document; connections stay for the next one.
    if (port->route.kind == sp::PortKind::File) port->channel.reset();
  }
  SetLastError(ERROR_SUCCESS);
  trace(*port, "EndDocPort", 0, 0, TRUE);
  return TRUE;
}

BOOL closePort(HANDLE h) {
  std::shared_ptr<Port> port;
  bool ok = false;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().ports.find(h);
    if (it == registry().ports.end()) {
      auto c = registry().closed.find(h);
      if (c != registry().closed.end()) port = c->second;
    } else {
      port = std::move(it->second);
      registry().ports.erase(it);
      registry().closed.emplace(port.get(), port);
      ok = true;
    }
  }
  if (!ok) {
    SetLastError(ERROR_INVALID_HANDLE);
    if (port) trace(*port, "ClosePort", 0, 0, FALSE);
    return FALSE;
  }
  port->closing = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(port->wakeFd, &one, sizeof one);
  SetLastError(ERROR_SUCCESS);
  trace(*port, "ClosePort", 0, 0, TRUE);
  return TRUE;
}

BOOL getPrinterDataFromPort(HANDLE h, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR, DWORD, LPDWORD returned) {
  auto port = findPort(h, "GetPrinterDataFromPort");
  if (!port) return fail(ERROR_INVALID_HANDLE);
  if (returned) *returned = 0;
  SetLastError(ERROR_NOT_SUPPORTED);
  trace(*port, "GetPrinterDataFromPort", 0, 0, FALSE);
  return FALSE;
}

void shutdownMonitor(HANDLE) {}

}  // namespace

PortMonitor::PortMonitor() {
  table_.cbSize = sizeof(MONITOR2);
  table_.pfnOpenPort = openPort;
  table_.pfnStartDocPort = startDocPort;
  table_.pfnWritePort = writePort;
  table_.pfnReadPort = readPort;
  table_.pfnEndDocPort = endDocPort;
  table_.pfnClosePort = closePort;
  table_.pfnGetPrinterDataFromPort = getPrinterDataFromPort;
  table_.pfnSetPortTimeOuts = setPortTimeOuts;
  table_.pfnShutdown = shutdownMonitor;
  std::lock_guard lock(registry().mutex);
  registry().monitors.insert(this);
}

PortMonitor::~PortMonitor() {
  std::lock_guard lock(registry().mutex);
  registry().monitors.erase(this);
  std::erase_if(registry().closed, [this](const auto& entry) { return entry.second->monitor == this; });
  for (auto it = registry().ports.begin(); it != registry().ports.end();) {
    if (it->second->monitor == this) {
      it->second->closing = true;
      it = registry().ports.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

std::shared_ptr<Port> openPortOf(const PortMonitor* monitor, HANDLE h) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().ports.find(h);
  if (it == registry().ports.end() || it->second->monitor != monitor) return nullptr;
  return it->second;
}

}  // namespace

bool PortMonitor::printerGone(HANDLE h) const {
  const std::shared_ptr<Port> port = openPortOf(this, h);
  if (!port) return false;
  std::lock_guard lock(port->stateMutex);
  return port->channel && port->channel->gone;
}

bool PortMonitor::readSinceReached(HANDLE h) const {
  const std::shared_ptr<Port> port = openPortOf(this, h);
  return !port || !port->everRead || port->readOnChannel;
}

bool PortMonitor::reachAgain(HANDLE h) {
  const std::shared_ptr<Port> port = openPortOf(this, h);
  if (!port || port->closing) return false;
  if (port->route.kind == sp::PortKind::File) return true;
  std::lock_guard lock(port->stateMutex);
  DWORD error = 0;
  return ensureChannel(*port, &error);
}

std::optional<std::string> PortMonitor::printerVerdict(HANDLE h, DWORD jobId,
                                                       const std::function<bool()>& keepWaiting) {
  const std::shared_ptr<Port> port = openPortOf(this, h);
  if (!port || port->route.kind != sp::PortKind::SimulatedPrinter) return std::nullopt;
  const std::string ask = "verdict " + std::to_string(jobId);
  // The printer puts each verdict in its printed folder as a file before it
  // tells it: watched from before the first question, no verdict is missed.
  const std::optional<std::string> printed = sp::printedFolder(port->name);
  platform::FolderWatch watch(printed.value_or(std::string()));
  for (;;) {
    const std::optional<std::string> reply = printerControl(port->name, ask);
    if (!reply || reply->rfind("ok ", 0) != 0) return std::nullopt;
    const std::string verdict = reply->substr(3);
    if (verdict == "none") return std::nullopt;
    if (verdict != "pending") return verdict;
    if (port->closing || !keepWaiting()) return std::nullopt;
    if (!clk::advance(kVerdictPollMs)) {
      const clk::Timeout slice(kVerdictPollMs);
      watch.wait(std::chrono::milliseconds(slice.pollMilliseconds()));
    }
  }
}

void PortMonitor::jobRemoved(HANDLE h, DWORD jobId) {
  const std::shared_ptr<Port> port = openPortOf(this, h);
  if (port && port->route.kind == sp::PortKind::SimulatedPrinter)
    printerControl(port->name, "removed " + std::to_string(jobId));
}

bool PortMonitor::dropEntry(const std::string& entry) {
  if (entry == "OpenPort") table_.pfnOpenPort = nullptr;
  else if (entry == "StartDocPort") table_.pfnStartDocPort = nullptr;
  else if (entry == "WritePort") table_.pfnWritePort = nullptr;
  else if (entry == "ReadPort") table_.pfnReadPort = nullptr;
  else if (entry == "EndDocPort") table_.pfnEndDocPort = nullptr;
  else if (entry == "ClosePort") table_.pfnClosePort = nullptr;
  else if (entry == "GetPrinterDataFromPort") table_.pfnGetPrinterDataFromPort = nullptr;
  else if (entry == "SetPortTimeOuts") table_.pfnSetPortTimeOuts = nullptr;
  else if (entry == "Shutdown") table_.pfnShutdown = nullptr;
  else return false;
  return true;
}

void PortMonitor::failStarts(DWORD count, DWORD error) {
  std::lock_guard lock(mutex_);
  failStarts_ = count;
  failError_ = error;
}

bool PortMonitor::takeFailedStart(DWORD* error) {
  std::lock_guard lock(mutex_);
  if (failStarts_ == 0) return false;
  --failStarts_;
  *error = failError_;
  return true;
}

std::vector<PortCall> PortMonitor::trace() const {
  std::lock_guard lock(mutex_);
  return {trace_.begin(), trace_.end()};
}

void PortMonitor::clearTrace() {
  std::lock_guard lock(mutex_);
  trace_.clear();
}

void PortMonitor::traceToFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  traceFile_ = path;
}

void PortMonitor::record(PortCall call) {
  const DWORD saved = GetLastError();
  std::lock_guard lock(mutex_);
  if (!traceFile_.empty()) {
    if (FILE* f = std::fopen(traceFile_.c_str(), "a")) {
      std::fprintf(f, "%s\n", formatPortCall(call).c_str());
      std::fclose(f);
    }
  }
  try {
    if (trace_.size() == kMaxTracedCalls) trace_.pop_front();
    trace_.push_back(std::move(call));
  } catch (const std::bad_alloc&) {
    // The trace is a test aid: losing an entry must not fail the port call.
  }
  SetLastError(saved);
}

std::string formatPortCall(const PortCall& c) {
  const std::string port = qv::platform::utf16ToUtf8(c.port).value_or("?");
  return c.entry + " " + port + " " + std::to_string(c.bytes) + " " + std::to_string(c.done) + " " +
         std::to_string(c.result) + " " + std::to_string(c.error);
}

}  // namespace qv::spooler
