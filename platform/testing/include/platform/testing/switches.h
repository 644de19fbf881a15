// The platform's test switches and inspections: faults to drive callers'
// failure paths, machine facts a test sets up, and what a test reads back.
// They live in qvplatform_testing, linked only by tests, benchmarks and fuzz
// targets; the product library reaches them through one internal table.
// Each keeps the namespace of the facility it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/locale_info.h"
#include "platform/services.h"
#include "platform/print_ui.h"
#include "platform/shell_execute.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/types.h"

namespace qv::platform {

// The next ReadFile of a file (not a pipe) after `reads` more good ones
// fails once with `error`.
void failFileRead(DWORD reads, DWORD error);

}  // namespace qv::platform

namespace qv::platform::heap {

// Fail the allocation that is the k-th from now (1 = the next); 0 disarms.
void failAllocation(unsigned k);
// Bytes and blocks currently allocated from the global heap by this process.
SIZE_T bytesInUse();
SIZE_T blocksInUse();
// Largest bytesInUse() since the last resetPeak().
SIZE_T peakBytes();
void resetPeak();

}  // namespace qv::platform::heap

namespace qv::platform::modules {

// The next LoadResource or LockResource fails once (NULL, ERROR_NOT_ENOUGH_MEMORY).
void failNextLoadResource();
void failNextLockResource();

}  // namespace qv::platform::modules

namespace qv::platform::system_modules {

// Built-in libraries and functions made missing; resetMissing() brings every
// library and function back.
void setLibraryMissing(std::string_view library, bool missing);
void setFunctionMissing(std::string_view library, std::string_view function, bool missing);
void resetMissing();

// The next `timeouts` calls of CMP_WaitNoPendingInstallEvents report
// WAIT_TIMEOUT, the ones after them WAIT_OBJECT_0 (so 0: nothing pending).
// A negative count: pending for ever. Also resets the call count.
// Kept in the machine's store, so a program the test starts sees them too.
void setPendingInstallWaits(int timeouts);
// Calls of CMP_WaitNoPendingInstallEvents on the machine since the last set.
int pendingInstallWaitCalls();

}  // namespace qv::platform::system_modules

namespace qv::platform::mpr {

// What every WNetAddConnection3A on the machine answers from now on (0:
// connected as new, ERROR_ALREADY_ASSIGNED, any failure); resets the calls.
void setConnectionResult(DWORD code);
// WNetAddConnection3A calls with a remote name since the last set.
int connectionCalls();

}  // namespace qv::platform::mpr

namespace qv::platform::system {

// The system this process reports; resetOsProfile goes back to the default.
void setOsProfile(const OsProfile& profile);
void resetOsProfile();
// 1: administrator, 0: not, -1: the caller's own rights again.
void setAdministrator(int flag);

}  // namespace qv::platform::system

namespace qv::platform::locale {

// The ids GetUserDefaultLCID and GetSystemDefaultLCID report from now on in
// this process; 0 goes back to the environment's.
void setDefaultLcids(LCID user, LCID system);

}  // namespace qv::platform::locale

namespace qv::platform::drives {

// Makes the drive's folder under the machine root and records its kind
// there, so every process of the machine sees it.
bool addDrive(char letter, UINT kind);
// The Windows path GetModuleFileNameA reports for the program ("D:\Setup.exe").
void setProgramPath(const char* windowsPath);

}  // namespace qv::platform::drives

namespace qv::platform::files {

// Marks or clears a file of the machine as in use; false when the path names
// no file. Kept in the machine's database, so every process of the machine
// sees it.
bool setInUse(const char* windowsPath, bool inUse);
bool isInUse(const char* windowsPath);
// The moves left for the restart, in the order they were asked for.
std::vector<PendingMove> pendingMoves();
// Sets the creation time FindFirstFileW reports for a file of the machine
// (files keep their modification time as creation time until set). false
// when the file does not exist or the machine cannot be written.
bool setCreationTime(LPCWSTR path, FILETIME created);

}  // namespace qv::platform::files

namespace qv::platform::registry {

// Makes an existing key readable but not writable for every caller (its
// descriptor becomes "read for everyone"). false when the key does not exist
// or the machine's database cannot be written.
bool makeKeyReadOnly(HKEY root, LPCWSTR subKey);
// After `writes` more successful RegSetValueExW calls in this process, the
// next one fails once with ERROR_ACCESS_DENIED; -1 turns it off.
void failSetValueAfter(int writes);
// A walk that must not follow a counter another program left (at any value,
// up to 4 billion) is given `reads` RegQueryValueEx calls in this process:
// the call after them ends the process at once with a message saying so,
// instead of letting such a walk run for hours. -1 turns it off.
void limitValueReads(int64_t reads);
// refuseKeyDeletion makes RegDeleteKeyA and RegDeleteKeyW give
// ERROR_ACCESS_DENIED for the key whatever its descriptor (a key the system
// holds); denyKeyDeletion gives it a descriptor that grants everyone every
// right but DELETE, as an installer's key often has.
bool refuseKeyDeletion(HKEY root, LPCSTR subKey, bool refuse);
bool denyKeyDeletion(HKEY root, LPCSTR subKey);

}  // namespace qv::platform::registry

namespace qv::platform::security {

// From now on this process acts as the plain user with its uid, also when it
// runs as root (as CI does). It only ever lowers the process's rights; the
// pipe layer passes it on to servers, which honour it for the same reason.
// Undone by actAsPlainUser(false).
void actAsPlainUser(bool plain);
// From now on this process acts as the plain user `uid` (a test's second
// user), whatever user it runs as: it is that user to itself, and the pipe
// layer says so to servers, which take its word only from a process of
// their own user or the system (who could act as anyone anyway). Undone by
// actAsUser(std::nullopt).
void actAsUser(std::optional<uint32_t> uid);

}  // namespace qv::platform::security

namespace qv::platform::spooler {

// The machine's spool files may take `bytes` more; the write that needs
// more stores what fits and fails as on a full disk (ERROR_DISK_FULL), as
// do the writes after it. Nothing: no limit. Kept in the machine's store,
// so a program the test starts sees it too.
void limitSpoolRoom(std::optional<uint64_t> bytes);
// The same for the files a simulated printer writes of what it printed.
// `wholeDisk`: once they are used up the whole disk is full, so that no
// spool file and not the machine's store (a process's connection made
// after this call) takes another byte either, until limitPrintedRoom(nothing).
void limitPrintedRoom(std::optional<uint64_t> bytes, bool wholeDisk = false);
// Every sync of a spool file on the machine fails (ERROR_WRITE_FAULT), as on
// a disk that cannot make it durable, until turned off. Kept in the
// machine's store, so a program the test starts sees it too.
void failSpoolSyncs(bool fail);

}  // namespace qv::platform::spooler

namespace qv::platform::services {

// Defines (or replaces) a service of this process's machine.
void defineService(const std::string& name, const ScriptedService& service);
void removeAllServices();
ServiceCalls callsOf(const std::string& name);

}  // namespace qv::platform::services

namespace qv::platform::spooler {

// The fault hits the next `times` calls of its kind on that printer, from
// any process of the machine.
bool injectSpoolerFault(const std::u16string& printer, SpoolerFault fault, DWORD times);
// The whole spool file of a completed job (empty when nothing was written);
// nothing with ERROR_FILE_NOT_FOUND while the job is still spooling or
// unknown, e.g. after SetJobW deleted it.
std::optional<std::vector<uint8_t>> readSpoolFile(DWORD jobId);

}  // namespace qv::platform::spooler

namespace qv::platform::setup_api {

// The names SetupUninstallOEMInfA was called with on this machine, in order.
std::vector<std::string> uninstalledInfs();

}  // namespace qv::platform::setup_api

namespace qv::platform::shell {

// Every launch of the machine so far, in order.
std::vector<Launch> launches();

// The next `calls` calls of ShellExecuteA, in any process of the machine,
// return `code` (0, SE_ERR_NOASSOC ...) without starting or opening anything;
// 0 calls ends the switch.
void setShellExecuteResult(uintptr_t code, int calls);

// The shared printers of the network, as UNC names ("\\\\SERVER\\share"),
// that the folder browser's printer mode offers; empty: none.
bool setNetworkPrinters(const std::vector<std::string>& uncNames);

}  // namespace qv::platform::shell

namespace qv::platform::cursor {

// How often the wait cursor was set on the current machine's desktop.
size_t waitCursorsShown();
// Whether the wait cursor is the one shown now.
bool waitCursorShowing();

}  // namespace qv::platform::cursor

namespace qv::platform::printui {

// Every printer command of the machine so far, in order.
std::vector<PrinterCommand> printerCommands();

}  // namespace qv::platform::printui

namespace qv::platform::screen {

// The screen GetSystemMetrics reports and scripts compose, for every process
// of the machine from now on; 0, 0 goes back to 1024 × 768.
void setScreenSize(INT width, INT height);

}  // namespace qv::platform::screen

namespace qv::platform::gdi {

// MaskBlt, and the whole of "Msimg32.dll" (so GradientFill), missing for
// every process of the machine, as on a system without them; false brings
// them back.
void setMaskBltMissing(bool missing);
void setMsimg32Missing(bool missing);

}  // namespace qv::platform::gdi

namespace qv::platform::user32 {

struct Beep {
  long pid = 0;
  UINT type = 0;
};
// Every MessageBeep of the machine so far, in order.
std::vector<Beep> beeps();

struct Broadcast {
  long pid = 0;
  UINT message = 0;
  std::string text;  // the section text of WM_WININICHANGE, else empty
};
// Every message sent to HWND_BROADCAST on the machine so far, in order.
std::vector<Broadcast> broadcasts();

// user32 with its null driver (true: no dialog host, scripts or terminal
// take turns), or with the driver the library installed (false).
void withoutDriver(bool without);

}  // namespace qv::platform::user32
