// The test switches, called through the product library's hook table.
#include "platform/testing/switches.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "machine/test_hooks.h"

namespace qv::platform {
namespace {

// A null entry means the product library lost a switch the tests rely on:
// stop loudly rather than let a fault go uninjected.
template <auto Field, class... Args>
decltype(auto) callHook(const char* name, Args&&... args) {
  auto fn = hooks::testHooks().*Field;
  if (!fn) {
    std::fprintf(stderr, "test switch %s is not provided by libqvplatform.so\n", name);
    std::abort();
  }
  return fn(std::forward<Args>(args)...);
}

using H = hooks::TestHooks;

}  // namespace

void failFileRead(DWORD reads, DWORD error) { callHook<&H::failFileRead>("failFileRead", reads, error); }

namespace heap {
void failAllocation(unsigned k) { callHook<&H::failAllocation>("failAllocation", k); }
SIZE_T bytesInUse() { return callHook<&H::heapBytesInUse>("bytesInUse"); }
SIZE_T blocksInUse() { return callHook<&H::heapBlocksInUse>("blocksInUse"); }
SIZE_T peakBytes() { return callHook<&H::heapPeakBytes>("peakBytes"); }
void resetPeak() { callHook<&H::heapResetPeak>("resetPeak"); }
}  // namespace heap

namespace modules {
void failNextLoadResource() { callHook<&H::failNextLoadResource>("failNextLoadResource"); }
void failNextLockResource() { callHook<&H::failNextLockResource>("failNextLockResource"); }
}  // namespace modules

namespace system_modules {
void setLibraryMissing(std::string_view library, bool missing) {
  callHook<&H::setLibraryMissing>("setLibraryMissing", library, missing);
}
void setFunctionMissing(std::string_view library, std::string_view function, bool missing) {
  callHook<&H::setFunctionMissing>("setFunctionMissing", library, function, missing);
}
void resetMissing() { callHook<&H::resetMissing>("resetMissing"); }
}  // namespace system_modules

namespace system {
void setOsProfile(const OsProfile& profile) { callHook<&H::setOsProfile>("setOsProfile", profile); }
void resetOsProfile() { setOsProfile(OsProfile{}); }
void setAdministrator(int flag) { callHook<&H::setAdministrator>("setAdministrator", flag); }
}  // namespace system

namespace locale {
void setDefaultLcids(LCID user, LCID system) { callHook<&H::setDefaultLcids>("setDefaultLcids", user, system); }
}  // namespace locale

namespace drives {
bool addDrive(char letter, UINT kind) { return callHook<&H::addDrive>("addDrive", letter, kind); }
void setProgramPath(const char* windowsPath) { callHook<&H::setProgramPath>("setProgramPath", windowsPath); }
}  // namespace drives

namespace files {
bool setInUse(const char* windowsPath, bool inUse) { return callHook<&H::setInUse>("setInUse", windowsPath, inUse); }
bool isInUse(const char* windowsPath) { return callHook<&H::isInUse>("isInUse", windowsPath); }
std::vector<PendingMove> pendingMoves() { return callHook<&H::pendingMoves>("pendingMoves"); }
bool setCreationTime(LPCWSTR path, FILETIME created) {
  return callHook<&H::setCreationTime>("setCreationTime", path, created);
}
}  // namespace files

namespace registry {
bool makeKeyReadOnly(HKEY root, LPCWSTR subKey) { return callHook<&H::makeKeyReadOnly>("makeKeyReadOnly", root, subKey); }
void failSetValueAfter(int writes) { callHook<&H::failSetValueAfter>("failSetValueAfter", writes); }
void limitValueReads(int64_t reads) { callHook<&H::limitValueReads>("limitValueReads", reads); }
bool refuseKeyDeletion(HKEY root, LPCSTR subKey, bool refuse) {
  return callHook<&H::refuseKeyDeletion>("refuseKeyDeletion", root, subKey, refuse);
}
bool denyKeyDeletion(HKEY root, LPCSTR subKey) { return callHook<&H::denyKeyDeletion>("denyKeyDeletion", root, subKey); }
}  // namespace registry

namespace security {
void actAsPlainUser(bool plain) { callHook<&H::actAsPlainUser>("actAsPlainUser", plain); }
void actAsUser(std::optional<uint32_t> uid) { callHook<&H::actAsUser>("actAsUser", uid); }
}  // namespace security

namespace services {
void defineService(const std::string& name, const ScriptedService& service) {
  callHook<&H::defineService>("defineService", name, service);
}
void removeAllServices() { callHook<&H::removeAllServices>("removeAllServices"); }
ServiceCalls callsOf(const std::string& name) { return callHook<&H::callsOf>("callsOf", name); }
}  // namespace services

namespace spooler {
bool injectSpoolerFault(const std::u16string& printer, SpoolerFault fault, DWORD times) {
  return callHook<&H::injectSpoolerFault>("injectSpoolerFault", printer, fault, times);
}
std::optional<std::vector<uint8_t>> readSpoolFile(DWORD jobId) {
  return callHook<&H::readSpoolFile>("readSpoolFile", jobId);
}
}  // namespace spooler

namespace setup_api {
std::vector<std::string> uninstalledInfs() { return callHook<&H::uninstalledInfs>("uninstalledInfs"); }
}  // namespace setup_api

namespace shell {
std::vector<Launch> launches() { return callHook<&H::launches>("launches"); }
}  // namespace shell

namespace cursor {
size_t waitCursorsShown() { return callHook<&H::waitCursorsShown>("waitCursorsShown"); }
bool waitCursorShowing() { return callHook<&H::waitCursorShowing>("waitCursorShowing"); }
}  // namespace cursor

namespace printui {
std::vector<PrinterCommand> printerCommands() { return callHook<&H::printerCommands>("printerCommands"); }
}  // namespace printui

}  // namespace qv::platform

namespace qv::platform::screen {
void setScreenSize(INT width, INT height) { callHook<&H::setScreenSize>("setScreenSize", width, height); }
}  // namespace qv::platform::screen

namespace qv::platform::gdi {
void setMaskBltMissing(bool missing) { callHook<&H::setMaskBltMissing>("setMaskBltMissing", missing); }
void setMsimg32Missing(bool missing) { callHook<&H::setMsimg32Missing>("setMsimg32Missing", missing); }
}  // namespace qv::platform::gdi

namespace qv::platform::user32 {
std::vector<Beep> beeps() {
  std::vector<Beep> out;
  for (const auto& [pid, type] : callHook<&H::beeps>("beeps")) out.push_back({pid, type});
  return out;
}
void withoutDriver(bool without) { callHook<&H::withoutDriver>("withoutDriver", without); }
std::vector<Broadcast> broadcasts() {
  std::vector<Broadcast> out;
  for (auto& [pid, message, text] : callHook<&H::broadcasts>("broadcasts")) out.push_back({pid, message, text});
  return out;
}
}  // namespace qv::platform::user32
