// Where a port of the machine leads, as its record in the machine's
// database says: a file (no back channel), a device node (a serial or
// printer device; tests use a pseudo-terminal) or the simulated printer,
// which listens on a Unix socket under the machine's run/printers/. A port
// without such a record leads to the simulated printer. Not a Windows
// interface: the spooler host's port monitor reads it, setup and tests
// write it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace qv::platform::spooler {

enum class PortKind : DWORD { File = 1, Device = 2, SimulatedPrinter = 3 };

struct PortRoute {
  PortKind kind = PortKind::SimulatedPrinter;
  // File and Device: the path (Windows or host) to open. SimulatedPrinter:
  // the host path of the printer's socket.
  std::string target;
};

// Records the kind of an existing port (names compare without regard to
// case). File and Device need a target; SimulatedPrinter takes none. False
// with ERROR_INVALID_PARAMETER for an unknown port, a missing target or one
// given to the simulated printer.
bool setPortKind(const std::u16string& port, PortKind kind, const std::string& target = {});

// The port's route; nothing with ERROR_INVALID_PARAMETER for a port the
// machine does not have, ERROR_BADDB when the database fails. A Windows
// target is mapped to its host path here.
std::optional<PortRoute> portRoute(std::u16string_view port);

// The simulated printer's data and control sockets of a port, and the folder
// its printed pages go to (<root>/printed/<port>/); the folders are made
// (0700) when missing. Nothing when they cannot be made.
std::optional<std::string> printerSocketPath(std::u16string_view port);
std::optional<std::string> printerControlSocketPath(std::u16string_view port);
std::optional<std::string> printedFolder(std::u16string_view port);

// How many of `size` bytes the printer's next write to that folder may
// store: all of them unless a test left less room (limitPrintedRoom); the
// rest fails as on a full disk.
size_t printedRoomFor(size_t size);

// The files by which the hosts say they are ready: the spooler host's
// (<root>/run/spooler.ready) and a simulated printer's (beside its socket).
// Each holds the host's pid.
std::optional<std::string> spoolerReadyPath();
std::optional<std::string> printerReadyPath(std::u16string_view port);
// A spooler host runs for the machine: its ready file names a live process.
// Whatever reaches a printer through its language monitor needs one.
bool spoolerRuns();

// One host of a kind per machine (the spooler) or per port (a printer):
// claims `readyPath` + ".lock" for the life of the process and writes the
// caller's pid into it. Nothing claimed: false, and `holder` the pid of the
// process that holds it (0 when it cannot be told, e.g. the lock file
// cannot be made).
bool claimHost(const std::string& readyPath, DWORD* holder);

// The spooler host between jobs waits on its wake-up socket
// (<root>/run/spooler.wake) instead of only looking again after a while:
// whatever makes a job runnable or asks the host for something wakes it.
// Nothing happens when no host listens.
void wakeSpooler();

class SpoolerWake {
 public:
  // Bound afresh (the caller holds the spooler's claim, so a socket that is
  // there was left by a host that died); nothing when it cannot be made.
  static std::unique_ptr<SpoolerWake> listen();
  ~SpoolerWake();
  SpoolerWake(const SpoolerWake&) = delete;
  SpoolerWake& operator=(const SpoolerWake&) = delete;
  // Waits `milliseconds` of the machine's clock, or less once woken; a
  // stopped clock moves on by them at once, as Sleep does.
  void wait(DWORD milliseconds);

 private:
  SpoolerWake(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace qv::platform::spooler
