// The product library's one door for the test library (qvplatform_testing).
//
// The fault switches and inspections that only tests use stay beside the
// state they touch, with internal linkage; each facility fills its entries
// here when the library is loaded. The test library calls through them, so
// libqvplatform.so exports this table and no switch by name. A switch that
// writes the machine store still reaches every process of the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "platform/services.h"
#include "platform/shell_execute.h"
#include "platform/locale_info.h"
#include "platform/print_ui.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/types.h"

namespace qv::platform::hooks {

struct TestHooks {
  // kernel32: files, heap, loader, built-in modules, system, locale, drives.
  void (*failFileRead)(DWORD reads, DWORD error) = nullptr;
  void (*failAllocation)(unsigned k) = nullptr;
  SIZE_T (*heapBytesInUse)() = nullptr;
  SIZE_T (*heapBlocksInUse)() = nullptr;
  SIZE_T (*heapPeakBytes)() = nullptr;
  void (*heapResetPeak)() = nullptr;
  void (*failNextLoadResource)() = nullptr;
  void (*failNextLockResource)() = nullptr;
  void (*setLibraryMissing)(std::string_view library, bool missing) = nullptr;
  void (*setFunctionMissing)(std::string_view library, std::string_view function, bool missing) = nullptr;
  void (*resetMissing)() = nullptr;
  void (*setOsProfile)(const system::OsProfile& profile) = nullptr;
  void (*setAdministrator)(int flag) = nullptr;
  void (*setDefaultLcids)(LCID user, LCID system) = nullptr;
  bool (*addDrive)(char letter, UINT kind) = nullptr;
  void (*setProgramPath)(const char* windowsPath) = nullptr;
  bool (*setInUse)(const char* windowsPath, bool inUse) = nullptr;
  bool (*isInUse)(const char* windowsPath) = nullptr;
  std::vector<files::PendingMove> (*pendingMoves)() = nullptr;
  bool (*setCreationTime)(LPCWSTR path, FILETIME created) = nullptr;
  // advapi32: registry, security, services.
  void (*failSetValueAfter)(int writes) = nullptr;
  void (*limitValueReads)(int64_t reads) = nullptr;
  bool (*makeKeyReadOnly)(HKEY root, LPCWSTR subKey) = nullptr;
  bool (*refuseKeyDeletion)(HKEY root, LPCSTR subKey, bool refuse) = nullptr;
  bool (*denyKeyDeletion)(HKEY root, LPCSTR subKey) = nullptr;
  void (*actAsPlainUser)(bool plain) = nullptr;
  void (*actAsUser)(std::optional<uint32_t> uid) = nullptr;
  void (*defineService)(const std::string& name, const services::ScriptedService& service) = nullptr;
  void (*removeAllServices)() = nullptr;
  services::ServiceCalls (*callsOf)(const std::string& name) = nullptr;
  // winspool, setupapi, shell32, user32: faults and journals.
  bool (*injectSpoolerFault)(const std::u16string& printer, spooler::SpoolerFault fault, DWORD times) = nullptr;
  std::optional<std::vector<uint8_t>> (*readSpoolFile)(DWORD jobId) = nullptr;
  std::vector<std::string> (*uninstalledInfs)() = nullptr;
  std::vector<shell::Launch> (*launches)() = nullptr;
  std::vector<printui::PrinterCommand> (*printerCommands)() = nullptr;
  size_t (*waitCursorsShown)() = nullptr;
  bool (*waitCursorShowing)() = nullptr;
  // user32, gdi32: the screen, missing blits, the journal of beeps (pid, type).
  void (*setScreenSize)(INT width, INT height) = nullptr;
  void (*setMaskBltMissing)(bool missing) = nullptr;
  void (*setMsimg32Missing)(bool missing) = nullptr;
  std::vector<std::pair<long, UINT>> (*beeps)() = nullptr;
  // user32 with no driver (nobody shows the screen or answers it), or with the one loaded.
  void (*withoutDriver)(bool without) = nullptr;
  // The journal of broadcasts: pid, message, text.
  std::vector<std::tuple<long, UINT, std::string>> (*broadcasts)() = nullptr;
  // The machine root, forgotten when a test machine goes.
  void (*forgetMachineRoot)() = nullptr;
  // What a test machine puts back when it goes, so the next test finds the
  // process as the last one did: the current folder and the program's path
  // (kernel32). Its desktop ends with it (user32: the windows gone without a
  // message, as at a process's end, and the calling thread's queue made new).
  std::pair<std::string, std::string> (*processPaths)() = nullptr;
  void (*restoreProcessPaths)(const std::pair<std::string, std::string>& paths) = nullptr;
  void (*endDesktop)() = nullptr;
};

// The process's table; entries stay null until their facility is loaded.
TestHooks& testHooks();

}  // namespace qv::platform::hooks
