// Time-outs on another process's answer that a loaded machine cannot cut
// short on a sped-up clock.
#include "platform/machine/peer_wait.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace qv::platform::clock {
namespace {

// How often a wait past its sped-up time asks again whether the peer works.
constexpr auto kBusyStep = std::chrono::milliseconds(5);

RealClock::duration unscaled(DWORD milliseconds) { return std::chrono::milliseconds(milliseconds); }

// The state letter of /proc/<pid>/task/<tid>/stat, after the command's ')'.
char threadState(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string line;
  if (!std::getline(in, line)) return '\0';
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '\0';
}

}  // namespace

bool processBusy(int pid) {
  if (pid <= 0) return false;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return false;
  const std::string self = std::to_string(::syscall(SYS_gettid));
  bool busy = false;
  while (dirent* e = ::readdir(dir)) {
    const std::string tid = e->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    const char state = threadState(tasks + "/" + tid + "/stat");
    if (state == 'R' || state == 'D') {
      busy = true;
      break;
    }
  }
  ::closedir(dir);
  return busy;
}

int socketPeer(int fd) {
  if (fd < 0) return 0;
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return 0;
  return cred.pid > 0 ? cred.pid : 0;
}

PeerWait::PeerWait(DWORD milliseconds, int fd) : PeerWait(deadlineAfter(milliseconds), milliseconds, fd) {}

PeerWait::PeerWait(RealClock::time_point due, DWORD milliseconds, int fd) : due_(due), bound_(due) {
  // Only a sped-up clock needs the peer: on the real one the bound is due.
  if (speed() <= 1.0) return;
  // The wait began a sped-up time-out before due.
  bound_ = due + unscaled(milliseconds) - realDuration(milliseconds);
  peer_ = socketPeer(fd);
  if (peer_ != ::getpid()) watchPeer(peer_);
}

int PeerWait::pollMilliseconds() const {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - RealClock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

bool PeerWait::goesOn() {
  const auto now = RealClock::now();
  if (now < due_) return true;
  if (!peer_ || now >= bound_ || !processBusy(peer_)) return false;
  due_ = std::min(now + kBusyStep, bound_);
  return true;
}

}  // namespace qv::platform::clock
