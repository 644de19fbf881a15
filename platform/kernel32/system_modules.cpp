// Built-in system libraries: which of the platform's functions each exports.
#include "kernel32/system_modules.h"

#include <mutex>
#include <iterator>
#include <set>
#include <string>

#include "platform/machine/ascii.h"
#include "platform/device_notify.h"
#include "platform/file_ops.h"
#include "platform/gdi.h"
#include "machine/switches.h"
#include "platform/lasterror.h"
#include "platform/network_connections.h"
#include "platform/print_ui.h"
#include "platform/setup_api.h"
#include "platform/shell_objects.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/process.h"
#include "platform/security_build.h"
#include "platform/system_info.h"
#include "platform/machine/system_modules.h"
#include "machine/test_hooks.h"

namespace qv::platform::system_modules {

struct Export {
  const char* name;
  FARPROC address;
};

struct BuiltInLibrary {
  const char* stem;
  const Export* exports;
  size_t count;
};

namespace {

template <typename F>
FARPROC proc(F* f) {
  // Through void(*)(): callers cast the address back to its own type.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// Only functions the platform has are listed; a name the setup program
// binds that is not here is missing, as on a system without it.
const Export kKernel32[] = {{"IsWow64Process", proc(&IsWow64Process)}, {"MoveFileExA", proc(&MoveFileExA)}};
const Export kSetupApi[] = {{"CMP_WaitNoPendingInstallEvents", proc(&CMP_WaitNoPendingInstallEvents)},
                            {"SetupUninstallOEMInfA", proc(&SetupUninstallOEMInfA)},
                            {"SetupOpenInfFileA", proc(&SetupOpenInfFileA)},
                            {"SetupCloseInfFile", proc(&SetupCloseInfFile)},
                            {"SetupGetInfInformationA", proc(&SetupGetInfInformationA)},
                            {"SetupQueryInfVersionInformationA", proc(&SetupQueryInfVersionInformationA)},
                            {"SetupCopyOEMInfA", proc(&SetupCopyOEMInfA)}};
// "WinSpool.drv" as the setup program loads it by name.
const Export kWinSpool[] = {{"GetDefaultPrinterA", proc(&GetDefaultPrinterA)},
                            {"SetDefaultPrinterA", proc(&SetDefaultPrinterA)},
                            {"XcvDataW", proc(&XcvDataW)},
                            {"AddPortExW", proc(&AddPortExW)}};

const Export kPrintUi[] = {{"PrintUIEntryW", proc(&PrintUIEntryW)}};
const Export kShell32[] = {{"SHInvokePrinterCommandA", proc(&SHInvokePrinterCommandA)}};
const Export kMsimg32[] = {{"GradientFill", proc(&GradientFill)}};
const Export kAdvapi32[] = {{"InitializeSecurityDescriptor", proc(&InitializeSecurityDescriptor)},
                            {"AllocateAndInitializeSid", proc(&AllocateAndInitializeSid)},
                            {"InitializeAcl", proc(&InitializeAcl)},
                            {"AddAccessAllowedObjectAce", proc(&AddAccessAllowedObjectAce)},
                            {"SetSecurityDescriptorDacl", proc(&SetSecurityDescriptorDacl)},
                            {"SetSecurityDescriptorControl", proc(&SetSecurityDescriptorControl)},
                            {"FreeSid", proc(&FreeSid)},
                            {"GetLengthSid", proc(&GetLengthSid)}};
const Export kMpr[] = {{"WNetAddConnection3A", proc(&WNetAddConnection3A)}};
const Export kUser32[] = {{"RegisterDeviceNotificationA", proc(&RegisterDeviceNotificationA)},
                           {"UnregisterDeviceNotification", proc(&UnregisterDeviceNotification)}};

// Msimg32 is switched missing on the machine, so a program a test starts lacks it too.
constexpr std::string_view kMsimg32Missing = "msimg32_missing";

const BuiltInLibrary kLibraries[] = {
    {"kernel32", kKernel32, std::size(kKernel32)},
    {"setupapi", kSetupApi, std::size(kSetupApi)},
    {"winspool", kWinSpool, std::size(kWinSpool)},
    {"printui", kPrintUi, std::size(kPrintUi)},
    {"shell32", kShell32, std::size(kShell32)},
    {"advapi32", kAdvapi32, std::size(kAdvapi32)},
    {"user32", kUser32, std::size(kUser32)},
    {"msimg32", kMsimg32, std::size(kMsimg32)},
    {"mpr", kMpr, std::size(kMpr)},
    {"netapi32", nullptr, 0},
};

struct Switches {
  std::mutex mutex;
  std::set<std::string> missingLibraries;  // stems, lower case
  std::set<std::string> missingFunctions;  // "stem!function"
};

Switches& switches() {
  static Switches s;
  return s;
}

std::string stemOf(std::string_view fileName) {
  return ascii::toLower(fileName.substr(0, fileName.find('.')));
}

}  // namespace

bool isBuiltIn(std::string_view fileName) {
  const std::string stem = stemOf(fileName);
  for (const BuiltInLibrary& l : kLibraries)
    if (stem == l.stem) return true;
  return false;
}

const BuiltInLibrary* findLibrary(std::string_view fileName) {
  const std::string stem = stemOf(fileName);
  std::lock_guard lock(switches().mutex);
  if (switches().missingLibraries.count(stem)) return nullptr;
  if (stem == "msimg32" && qv::platform::switches::value(kMsimg32Missing)) return nullptr;
  for (const BuiltInLibrary& l : kLibraries)
    if (stem == l.stem) return &l;
  return nullptr;
}

FARPROC findFunction(const BuiltInLibrary* library, const char* name) {
  if (!library || !name) return nullptr;
  {
    std::lock_guard lock(switches().mutex);
    if (switches().missingFunctions.count(std::string(library->stem) + "!" + name)) return nullptr;
  }
  for (size_t i = 0; i < library->count; ++i)
    if (std::string_view(library->exports[i].name) == name) return library->exports[i].address;
  return nullptr;
}

namespace {

void setLibraryMissing(std::string_view library, bool missing) {
  std::lock_guard lock(switches().mutex);
  if (missing)
    switches().missingLibraries.insert(stemOf(library));
  else
    switches().missingLibraries.erase(stemOf(library));
}

void setFunctionMissing(std::string_view library, std::string_view function, bool missing) {
  const std::string key = stemOf(library) + "!" + std::string(function);
  std::lock_guard lock(switches().mutex);
  if (missing)
    switches().missingFunctions.insert(key);
  else
    switches().missingFunctions.erase(key);
}

void setMsimg32Missing(bool missing) { qv::platform::switches::set(kMsimg32Missing, missing ? 1 : 0); }

void resetMissing() {
  std::lock_guard lock(switches().mutex);
  switches().missingLibraries.clear();
  switches().missingFunctions.clear();
}

[[maybe_unused]] const bool hooked = [] {
  hooks::TestHooks& h = hooks::testHooks();
  h.setLibraryMissing = &setLibraryMissing;
  h.setFunctionMissing = &setFunctionMissing;
  h.resetMissing = &resetMissing;
  h.setMsimg32Missing = &setMsimg32Missing;
  return true;
}();

}  // namespace
}  // namespace qv::platform::system_modules

