#include "interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/window_socket.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"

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

struct JobSlot {
  char16_t printer[256];
  std::atomic<unsigned long> job{0};
};
JobSlot gJobs[kMaxDeletedOnInterrupt];

// The write end the handler wakes the cleanup thread through; -1 until
// the thread runs.
std::atomic<int> gWake{-1};

// How long the cleanup waits for the hosts it stopped to let go of a job
// they were printing, before taking the job from them.
constexpr auto kHostStopWait = std::chrono::seconds(5);

std::mutex gSlotsMutex;
int gWatched = 0;
struct sigaction gPreviousInt {}, gPreviousTerm {};

constexpr int kSignals[] = {SIGINT, SIGTERM};

bool watchingJobs() {
  for (const JobSlot& j : gJobs)
    if (j.job.load()) return true;
  return false;
}

void deleteJob(const JobSlot& slot, bool takeFromPrinter) {
  const unsigned long id = slot.job.load();
  if (!id) return;
  std::u16string name(slot.printer);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
  if (takeFromPrinter) {
    std::vector<uint8_t> info;
    if (qv::platform::readJobRecord(printer, static_cast<DWORD>(id), 2, info)) {
      // The spooler that printed it is gone: nobody else will end the job.
      const DWORD status = reinterpret_cast<const JOB_INFO_2W*>(info.data())->Status;
      if (status & JOB_STATUS_PRINTING)
        qv::platform::spooler::setJobStatus(static_cast<DWORD>(id), status & ~JOB_STATUS_PRINTING);
    }
  }
  SetJobW(printer, static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_DELETE);
  ClosePrinter(printer);
}

// Runs the cleanup of a signal that came while jobs were watched, outside
// the handler, and then ends the process by that signal.
void cleanupThread(int readEnd) {
  int signal = 0;
  while (::read(readEnd, &signal, sizeof signal) != static_cast<ssize_t>(sizeof signal)) {
  }
  // A spooler that stays sees the job deleted and stops it; one of ours
  // stops first and the job is then taken from it.
  for (const JobSlot& j : gJobs) deleteJob(j, false);
  std::vector<pid_t> stopped;
  for (std::atomic<pid_t>& p : gPids)
    if (const pid_t pid = p.load(); pid > 0 && ::kill(pid, SIGTERM) == 0) stopped.push_back(pid);
  const auto deadline = std::chrono::steady_clock::now() + kHostStopWait;
  for (pid_t pid : stopped)
    while (::waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const JobSlot& j : gJobs) deleteJob(j, !stopped.empty());
  for (Slot& s : gSlots)
    if (s.armed.load()) ::unlink(s.path);
  qv::platform::removeWindowSocket();
  ::signal(signal, SIG_DFL);
  ::kill(::getpid(), signal);
}

void startCleanupThread() {
  if (gWake.load() >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::thread(cleanupThread, fds[0]).detach();
  gWake.store(fds[1]);
}

extern "C" void removeAndResignal(int signal) {
  if (const int wake = gWake.load(); wake >= 0 && watchingJobs()) {
    [[maybe_unused]] const ssize_t n = ::write(wake, &signal, sizeof signal);
    return;
  }
  for (Slot& s : gSlots)
    if (s.armed.load()) ::unlink(s.path);
  for (std::atomic<pid_t>& p : gPids)
    if (const pid_t pid = p.load(); pid > 0) ::kill(pid, SIGTERM);
  qv::platform::removeWindowSocket();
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

DeleteJobOnInterrupt::DeleteJobOnInterrupt(const std::u16string& printer, unsigned long jobId) {
  if (jobId == 0 || printer.size() >= std::size(gJobs[0].printer)) return;
  std::lock_guard lock(gSlotsMutex);
  startCleanupThread();
  for (int i = 0; i < kMaxDeletedOnInterrupt; ++i) {
    if (gJobs[i].job.load()) continue;
    std::memcpy(gJobs[i].printer, printer.c_str(), (printer.size() + 1) * sizeof(char16_t));
    gJobs[i].job.store(jobId);
    slot_ = i;
    if (gWatched++ == 0) install();
    return;
  }
}

DeleteJobOnInterrupt::~DeleteJobOnInterrupt() {
  if (slot_ < 0) return;
  std::lock_guard lock(gSlotsMutex);
  gJobs[slot_].job.store(0);
  if (--gWatched == 0) uninstall();
}

}  // namespace qv::qvprint
