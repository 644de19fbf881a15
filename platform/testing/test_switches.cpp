// The setters of the machine's test switches.
#include "platform/testing/switches.h"

#include <filesystem>
#include <fstream>

#include "kernel32/system_modules.h"
#include "machine/machine.h"
#include "platform/shell_browse.h"
#include "machine/switches.h"
#include "mpr/connection_switches.h"
#include "shell32/shell_switches.h"
#include "winspool/spool_switches.h"

namespace qv::platform::system_modules {

void setPendingInstallWaits(int timeouts) {
  switches::set(kPendingInstallWaits, timeouts);
  switches::set(kPendingInstallWaitCalls, 0);
}

int pendingInstallWaitCalls() { return static_cast<int>(switches::value(kPendingInstallWaitCalls)); }

}  // namespace qv::platform::system_modules

namespace qv::platform::mpr {

void setConnectionResult(DWORD code) {
  switches::set(kConnectionResult, code);
  switches::set(kConnectionCalls, 0);
}

int connectionCalls() { return static_cast<int>(switches::value(kConnectionCalls)); }

}  // namespace qv::platform::mpr

namespace qv::platform::shell {

void setShellExecuteResult(uintptr_t code, int calls) {
  switches::set(kShellExecuteForcedCode, static_cast<int64_t>(code));
  switches::set(kShellExecuteForcedCalls, calls > 0 ? calls : 0);
}

bool setNetworkPrinters(const std::vector<std::string>& uncNames) {
  std::ofstream out(std::filesystem::path(machineRoot()) / dialogs::kNetworkPrintersFile, std::ios::trunc);
  for (const std::string& name : uncNames) out << name << "\n";
  return static_cast<bool>(out.flush());
}

}  // namespace qv::platform::shell

namespace qv::platform::spooler {

void limitSpoolRoom(std::optional<uint64_t> bytes) {
  switches::set(kSpoolRoom, bytes ? static_cast<int64_t>(*bytes) + 1 : 0);
}

void limitPrintedRoom(std::optional<uint64_t> bytes, bool wholeDisk) {
  // The disk is freed first: the store that keeps the switches is on it.
  if (!bytes) switches::fillDisk(false);
  switches::set(kRoomFillsDisk, bytes && wholeDisk ? 1 : 0);
  switches::set(kPrintedRoom, bytes ? static_cast<int64_t>(*bytes) + 1 : 0);
}

void failSpoolSyncs(bool fail) { switches::set(kSpoolSyncFails, fail ? 1 : 0); }

}  // namespace qv::platform::spooler
