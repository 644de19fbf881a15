// Port records: where each port leads.
#include "platform/machine/port_kinds.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <new>

#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "machine/run_folder.h"
#include "machine/wide_text.h"

namespace qv::platform::spooler {
namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
constexpr size_t kMaxTargetBytes = 4096;

std::optional<std::string> makeFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return std::nullopt;
  return dir;
}

std::optional<std::string> printersFolder() {
  auto run = run::folder();
  if (!run) return std::nullopt;
  return makeFolder(*run + "/printers");
}

std::optional<std::string> socketPath(std::u16string_view port, std::string_view suffix) {
  auto dir = printersFolder();
  if (!dir) return std::nullopt;
  return run::path(*dir, "", wide::folded(port), suffix, kMaxSocketPath);
}

}  // namespace

bool setPortKind(const std::u16string& port, PortKind kind, const std::string& target) {
  const bool needsTarget = kind == PortKind::File || kind == PortKind::Device;
  const bool known = needsTarget || kind == PortKind::SimulatedPrinter;
  if (!known || needsTarget == target.empty() || target.size() > kMaxTargetBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  try {
    const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
      const auto key = wide::toBytes(wide::folded(port));
      auto s = t.prepare("SELECT 1 FROM ports WHERE fold = ?");
      s.bind(1, key);
      if (!s.step()) return ERROR_INVALID_PARAMETER;
      auto u = t.prepare("INSERT OR REPLACE INTO port_kinds(fold, kind, target) VALUES(?, ?, ?)");
      u.bind(1, key).bind(2, int64_t{static_cast<DWORD>(kind)}).bind(3, std::vector<uint8_t>(target.begin(), target.end()));
      u.run();
      return ERROR_SUCCESS;
    });
    SetLastError(e);
    return e == ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

std::optional<PortRoute> portRoute(std::u16string_view port) {
  try {
    std::optional<PortRoute> route;
    const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
      const auto key = wide::toBytes(wide::folded(port));
      auto s = t.prepare("SELECT 1 FROM ports WHERE fold = ?");
      s.bind(1, key);
      if (!s.step()) return ERROR_INVALID_PARAMETER;
      route.emplace();
      auto k = t.prepare("SELECT kind, target FROM port_kinds WHERE fold = ?");
      k.bind(1, key);
      if (k.step()) {
        route->kind = static_cast<PortKind>(k.integer(0));
        const auto bytes = k.blob(1);
        route->target.assign(bytes.begin(), bytes.end());
      }
      return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) {
      SetLastError(e);
      return std::nullopt;
    }
    if (route->kind == PortKind::SimulatedPrinter) {
      auto sock = printerSocketPath(port);
      if (!sock) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
      }
      route->target = *sock;
    } else if (auto host = toHostPath(route->target)) {
      route->target = *host;
    }
    return route;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
}

std::optional<std::string> printerSocketPath(std::u16string_view port) { return socketPath(port, ".sock"); }
std::optional<std::string> printerControlSocketPath(std::u16string_view port) { return socketPath(port, ".ctl"); }

std::optional<std::string> spoolerReadyPath() {
  auto run = run::folder();
  if (!run) return std::nullopt;
  return *run + "/spooler.ready";
}

std::optional<std::string> printerReadyPath(std::u16string_view port) { return socketPath(port, ".ready"); }

bool spoolerRuns() {
  const auto ready = spoolerReadyPath();
  if (!ready) return false;
  std::ifstream in(*ready);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {

// The listener makes the run/ folder; a caller that only wakes leaves a
// machine without one as it is.
std::optional<sockaddr_un> wakeAddress(bool listener) {
  std::optional<std::string> run = listener ? run::folder() : std::optional(machineRoot() + "/run");
  if (!run) return std::nullopt;
  const std::string path = *run + "/spooler.wake";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

}  // namespace

void wakeSpooler() {
  const auto addr = wakeAddress(false);
  if (!addr) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // No listener, or one with wake-ups still unread: either way nothing to add.
  const char one = 1;
  [[maybe_unused]] const ssize_t n =
      ::sendto(fd, &one, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  ::close(fd);
}

std::unique_ptr<SpoolerWake> SpoolerWake::listen() {
  const auto addr = wakeAddress(true);
  if (!addr) return nullptr;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  ::unlink(addr->sun_path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SpoolerWake>(new SpoolerWake(fd, addr->sun_path));
}

SpoolerWake::~SpoolerWake() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

void SpoolerWake::wait(DWORD milliseconds) {
  if (clock::advance(milliseconds)) return;
  const clock::Timeout end(milliseconds);
  pollfd p{fd_, POLLIN, 0};
  while (!end.expired()) {
    const int n = ::poll(&p, 1, end.pollMilliseconds());
    if (n > 0 || (n < 0 && errno != EINTR)) break;
  }
  // Every wake-up that came is answered by the one look that follows.
  char buf[64];
  while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

bool claimHost(const std::string& readyPath, DWORD* holder) {
  *holder = 0;
  const std::string path = readyPath + ".lock";
  // Kept open (and so locked) until the process ends; not inherited by the
  // programs the host starts.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) *holder = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ::close(fd);
    return false;
  }
  return true;
}

std::optional<std::string> printedFolder(std::u16string_view port) {
  auto root = makeFolder(machineRoot() + "/printed");
  if (!root) return std::nullopt;
  return makeFolder(run::path(*root, "", wide::folded(port), "", 4096));
}

}  // namespace qv::platform::spooler
