#include "interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace qv::qvprint {
namespace {

// The signal handler may only touch what is set up before it can run:
// fixed slots of plain bytes, published by an atomic flag.
struct Slot {
  char path[PATH_MAX];
  std::atomic<bool> armed{false};
};

Slot gSlots[kMaxRemovedOnInterrupt];
std::atomic<pid_t> gPids[kMaxStoppedOnInterrupt];
std::mutex gSlotsMutex;
int gWatched = 0;
struct sigaction gPreviousInt {}, gPreviousTerm {};

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void removeAndResignal(int signal) {
  for (Slot& s : gSlots)
    if (s.armed.load()) ::unlink(s.path);
  for (std::atomic<pid_t>& p : gPids)
    if (const pid_t pid = p.load(); pid > 0) ::kill(pid, SIGTERM);
  // Ends the process the way the signal would have without us.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void install() {
  struct sigaction action {};
  action.sa_handler = &removeAndResignal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  ::sigaction(SIGINT, &action, &gPreviousInt);
  ::sigaction(SIGTERM, &action, &gPreviousTerm);
}

void uninstall() {
  ::sigaction(SIGINT, &gPreviousInt, nullptr);
  ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
}

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  std::lock_guard lock(gSlotsMutex);
  for (int i = 0; i < kMaxRemovedOnInterrupt; ++i) {
    if (gSlots[i].armed.load()) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].armed.store(true);
    slot_ = i;
    if (gWatched++ == 0) install();
    return;
  }
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  if (slot_ < 0) return;
  std::lock_guard lock(gSlotsMutex);
  gSlots[slot_].armed.store(false);
  if (--gWatched == 0) uninstall();
}

StopOnInterrupt::StopOnInterrupt(int pid) {
  if (pid <= 0) return;
  std::lock_guard lock(gSlotsMutex);
  for (int i = 0; i < kMaxStoppedOnInterrupt; ++i) {
    if (gPids[i].load() > 0) continue;
    gPids[i].store(pid);
    slot_ = i;
    if (gWatched++ == 0) install();
    return;
  }
}

StopOnInterrupt::~StopOnInterrupt() {
  if (slot_ < 0) return;
  std::lock_guard lock(gSlotsMutex);
  gPids[slot_].store(0);
  if (--gWatched == 0) uninstall();
}

}  // namespace qv::qvprint
