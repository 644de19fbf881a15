// Stand-ins for the outside helper libraries of the setup program, one
// shared object per library, each built from this file with the library's
// definition (QX_UTILITY, QX_INSTALLER ...). Every call is journalled as
// one line "Name|arg|arg..." in "helper_journal.txt" of the machine root;
// its result is the REG_DWORD of that name under kResultsKey when a test set
// one, else a success value; text results come from the REG_SZ "Name.Text".
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/helper_exports.h"
#include "machine.h"
#include "platform/registry.h"
#include "platform/wide.h"

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kResultsKey = u"Software\\QvTest\\HelperResults";

std::u16string wideOf(const std::string& s) { return qv::platform::utf8ToUtf16(s); }

[[maybe_unused]] void journal(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string path = qv::platform::machineRoot() + "/helper_journal.txt";
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

[[maybe_unused]] std::string arg(const char* s) { return s ? s : "(null)"; }

[[maybe_unused]] int32_t result(const char* name, int32_t fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  const std::u16string n = wideOf(name);
  const LONG r = RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int32_t>(value) : fallback;
}

[[maybe_unused]] std::string text(const char* name, const std::string& fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  const std::u16string n = wideOf(std::string(name) + ".Text");
  char16_t buffer[1024] = {};
  DWORD size = sizeof buffer - sizeof(char16_t), type = 0;
  const LONG r = RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return fallback;
  return qv::platform::utf16ToUtf8(std::u16string(buffer, size / sizeof(char16_t)).c_str()).value_or(fallback);
}

// Writes a text result into a caller's buffer of `size` bytes.
[[maybe_unused]] void fill(char* buffer, size_t size, const std::string& value) {
  if (!buffer || size == 0) return;
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
}

// Buffers the setup program hands over without a size: it gives 16 KB.
[[maybe_unused]] constexpr size_t kUnsizedBuffer = 16384;

}  // namespace

#if defined(QX_UTILITY)
QX_EXPORT int32_t GetDevicePort(const char* mfg, const char* mdl, const char* vidPid, char* port, int32_t* count) {
  journal("GetDevicePort|" + arg(mfg) + "|" + arg(mdl) + "|" + arg(vidPid));
  const int32_t r = result("GetDevicePort", 0);
  fill(port, kUnsizedBuffer, text("GetDevicePort", r ? "USB001" : ""));
  if (count) *count = result("GetDevicePort.Count", r ? 1 : 0);
  return r;
}
QX_EXPORT int32_t RemoveHardwareWizardDialog() {
  journal("RemoveHardwareWizardDialog");
  return result("RemoveHardwareWizardDialog", 1);
}
QX_EXPORT int32_t MySetForegroundNHWdDialog() {
  journal("MySetForegroundNHWdDialog");
  return result("MySetForegroundNHWdDialog", 1);
}
QX_EXPORT int32_t StartPreventPnP(const char* mfgMdl) {
  journal("StartPreventPnP|" + arg(mfgMdl));
  return result("StartPreventPnP", 1);
}
QX_EXPORT int32_t EndPreventPnP(const char* mfgMdl) {
  journal("EndPreventPnP|" + arg(mfgMdl));
  return result("EndPreventPnP", 1);
}
QX_EXPORT int32_t SystemRefresh(const char* mfgMdl, const char* vidPid) {
  journal("SystemRefresh|" + arg(mfgMdl) + "|" + arg(vidPid));
  return result("SystemRefresh", 1);
}
QX_EXPORT int32_t RemoveUnknownDev(const char* mfgMdl, const char* vidPid) {
  journal("RemoveUnknownDev|" + arg(mfgMdl) + "|" + arg(vidPid));
  return result("RemoveUnknownDev", 1);
}
QX_EXPORT int32_t MyGetDeviceIDFromPort(const char* port, char* deviceId) {
  journal("MyGetDeviceIDFromPort|" + arg(port));
  fill(deviceId, kUnsizedBuffer, text("MyGetDeviceIDFromPort", "MFG:Quorvin;MDL:KD;"));
  return result("MyGetDeviceIDFromPort", 1);
}
QX_EXPORT int32_t SaveFile(const char* file, const char* keyPath, int32_t flags) {
  journal("SaveFile|" + arg(file) + "|" + arg(keyPath) + "|" + std::to_string(flags));
  return result("SaveFile", 1);
}
QX_EXPORT int32_t GetDiskFreeSpaceQX(const char* path) {
  journal("GetDiskFreeSpaceQX|" + arg(path));
  return result("GetDiskFreeSpaceQX", 1024);
}
#endif

#if defined(QX_INSTALLER)
QX_EXPORT int32_t MyInstall(int32_t zero, const char* installingKey, const char* itemKey, int32_t installed) {
  journal("MyInstall|" + std::to_string(zero) + "|" + arg(installingKey) + "|" + arg(itemKey) + "|" +
          std::to_string(installed));
  return result("MyInstall", 1);
}
QX_EXPORT int32_t MyCreateShortCut(int32_t zero, const char* installingKey, const char* shortcutKey) {
  journal("MyCreateShortCut|" + std::to_string(zero) + "|" + arg(installingKey) + "|" + arg(shortcutKey));
  return result("MyCreateShortCut", 1);
}
#endif

#if defined(QX_DIAGNOSIS)
QX_EXPORT int32_t PrintTestPage(const char* printer, const char* p2, const char* p3, const char* res, const char* p4) {
  journal("PrintTestPage|" + arg(printer) + "|" + arg(p2) + "|" + arg(p3) + "|" + arg(res) + "|" + arg(p4));
  return result("PrintTestPage", 1);
}
QX_EXPORT int32_t MetaTestPage(const char* printer, const char* metafile) {
  journal("MetaTestPage|" + arg(printer) + "|" + arg(metafile));
  return result("MetaTestPage", 1);
}
QX_EXPORT int32_t PrintPrnFile(const char* printer, const char* prnFile) {
  journal("PrintPrnFile|" + arg(printer) + "|" + arg(prnFile));
  return result("PrintPrnFile", 1);
}
QX_EXPORT int32_t Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidPid) {
  journal("Diagnosis|" + arg(mfg) + "|" + arg(printer) + "|" + arg(mdl) + "|" + arg(vidPid));
  return result("Diagnosis", 1);
}
QX_EXPORT int32_t DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidPid, int32_t n) {
  journal("DiagnosisEx|" + arg(mfg) + "|" + arg(printer) + "|" + arg(mdl) + "|" + arg(vidPid) + "|" +
          std::to_string(n));
  return result("DiagnosisEx", 1);
}
#endif

#if defined(QX_NETWORK_MANAGER)
QX_EXPORT int32_t MyGetPrinterDesc(const char* t, char* buffer, int32_t size) {
  journal("MyGetPrinterDesc|" + arg(t) + "|" + std::to_string(size));
  fill(buffer, size > 0 ? static_cast<size_t>(size) : 0, text("MyGetPrinterDesc", "Quorvin KD"));
  return result("MyGetPrinterDesc", 1);
}
QX_EXPORT int32_t MyGetIPX(const char* t, char* buffer) {
  journal("MyGetIPX|" + arg(t));
  fill(buffer, kUnsizedBuffer, text("MyGetIPX", "00000000:000000000001"));
  return result("MyGetIPX", 1);
}
QX_EXPORT int32_t MySetNetworkPort(const char* a, const char* b, const char* c, const char* d, const char* e,
                                   int32_t n) {
  journal("MySetNetworkPort|" + arg(a) + "|" + arg(b) + "|" + arg(c) + "|" + arg(d) + "|" + arg(e) + "|" +
          std::to_string(n));
  return result("MySetNetworkPort", 1);
}
QX_EXPORT int32_t MySetNetworkPortEx(const char* a, const char* b, const char* c, const char* d, const char* e,
                                     const char* f, const char* g, int32_t n) {
  journal("MySetNetworkPortEx|" + arg(a) + "|" + arg(b) + "|" + arg(c) + "|" + arg(d) + "|" + arg(e) + "|" +
          arg(f) + "|" + arg(g) + "|" + std::to_string(n));
  return result("MySetNetworkPortEx", 1);
}
QX_EXPORT int32_t MyDelNetworkPort(const char* a, const char* b, int32_t n) {
  journal("MyDelNetworkPort|" + arg(a) + "|" + arg(b) + "|" + std::to_string(n));
  return result("MyDelNetworkPort", 1);
}
#endif

#if defined(QX_PREINSTALLER)
QX_EXPORT int32_t Preinstall(const char* commandLine, void*) {
  journal("Preinstall|" + arg(commandLine));
  return result("Preinstall", 1);
}
#endif

#if defined(QX_SET_IP)
QX_EXPORT int32_t SetIP(const char* printer, const char* ip, const char* mask, const char* gateway) {
  journal("SetIP|" + arg(printer) + "|" + arg(ip) + "|" + arg(mask) + "|" + arg(gateway));
  return result("SetIP", 1);
}
QX_EXPORT int32_t GetNetPrinter(char* buffer, int32_t* size, int32_t* count) {
  journal("GetNetPrinter|" + std::to_string(size ? *size : -1) + "|" + std::to_string(count ? *count : -1));
  if (buffer && size && *size > 0) fill(buffer, static_cast<size_t>(*size), text("GetNetPrinter", ""));
  if (count) *count = result("GetNetPrinter.Count", 0);
  return result("GetNetPrinter", 1);
}
#endif

#if defined(QX_REMOTE_INSTALL)
QX_EXPORT int32_t DoRemoteInstall(void* request) {
  journal(std::string("DoRemoteInstall|") + (request ? static_cast<const char*>(request) : "(null)"));
  return result("DoRemoteInstall", 1);
}
#endif

// The resource library (QX_RESOURCE) exports nothing: it carries bitmaps only.
