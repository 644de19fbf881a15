// Stand-ins for the outside helper libraries of the setup program, one
// shared object per library, each built from this file with the library's
// definition (QX_UTILITY, QX_INSTALLER ...). Every call is journalled as
// one line "Name|arg|arg..." in "helper_journal.txt" of the machine root;
// its result is the REG_DWORD of that name under kResultsKey when a test set
// one, else a success value; text results come from the REG_SZ "Name.Text".
// Built with QX_PROGRAM="name" it is instead a program of the medium that
// journals "name|<its parameters as given>" and, with QX_WAITS_FOR_RELEASE,
// ends only once the test has made the file "name.release" in the machine
// root. The pre-installer also journals where its owner's progress bar
// stands ("Preinstall.OwnerBar|<position>").
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/helper_exports.h"
#include "engine/registry_utils.h"
#include "machine/machine.h"
#include "platform/commctrl.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "models/driver_files.h"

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

constexpr int32_t kUnset = -1;

// The ports a test set for the model's printer ("USB001;LPT1:", "" for
// none), when it set them.
[[maybe_unused]] std::optional<std::string> testSetPorts() {
  const int32_t r = result("GetDevicePort", kUnset);
  if (r == kUnset) return std::nullopt;
  return text("GetDevicePort", r ? "USB001" : "");
}

// A simulated printer listens on the port: its ready file names a live
// process and its socket is there (a printer told to disconnect takes it away).
[[maybe_unused]] bool printerListensOn(const std::u16string& port) {
  const auto ready = qv::platform::spooler::printerReadyPath(port);
  const auto socket = qv::platform::spooler::printerSocketPath(port);
  if (!ready || !socket || !std::filesystem::exists(*socket)) return false;
  long pid = 0;
  if (FILE* f = std::fopen(ready->c_str(), "r")) {
    if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
    std::fclose(f);
  }
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The machine's ports a simulated printer listens on, in the spooler's order.
[[maybe_unused]] std::vector<std::string> listeningPorts() {
  DWORD needed = 0, returned = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &returned)) return {};
  std::vector<std::string> found;
  const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    if (ports[i].pName && printerListensOn(wideOf(ports[i].pName))) found.emplace_back(ports[i].pName);
  return found;
}

// The port the model's printer is connected on, "" when none: the utility
// library reports it, the installer puts a printer there.
[[maybe_unused]] std::string connectedPort() {
  if (const auto set = testSetPorts()) return set->substr(0, set->find(';'));
  const std::vector<std::string> ports = listeningPorts();
  return ports.empty() ? std::string() : ports.front();
}

}  // namespace

#if defined(QX_UTILITY)
// A result the test set wins (the count too); else the ports a simulated
// printer listens on.
QX_EXPORT int32_t GetDevicePort(const char* mfg, const char* mdl, const char* vidPid, char* port, int32_t* count) {
  journal("GetDevicePort|" + arg(mfg) + "|" + arg(mdl) + "|" + arg(vidPid));
  // A test that must see a caller inside the call holds it until it clears
  // "GetDevicePort.Hold"; real time, so that a stopped clock stays put.
  if (result("GetDevicePort.Hold", 0)) {
    for (int waited = 0; result("GetDevicePort.Hold", 0) && waited < 60000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    journal("GetDevicePort.Released");
  }
  if (auto ports = testSetPorts()) {
    // Several ports are handed over NUL-separated.
    for (char& c : *ports)
      if (c == ';') c = '\0';
    fill(port, kUnsizedBuffer, *ports);
    const bool any = result("GetDevicePort", 0) != 0;
    if (count) *count = result("GetDevicePort.Count", any ? 1 : 0);
    return result("GetDevicePort", 0);
  }
  const std::vector<std::string> ports = listeningPorts();
  fill(port, kUnsizedBuffer, ports.empty() ? "" : ports.front());
  if (count) *count = result("GetDevicePort.Count", static_cast<int32_t>(ports.size()));
  return ports.empty() ? 0 : 1;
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
// Writes the tree of HKLM\keyPath into `file` in the setup program's own
// registry text; a result of 0 set by the test writes nothing.
QX_EXPORT int32_t SaveFile(const char* file, const char* keyPath, int32_t flags) {
  journal("SaveFile|" + arg(file) + "|" + arg(keyPath) + "|" + std::to_string(flags));
  const int32_t outcome = result("SaveFile", 1);
  if (!outcome || !file || !keyPath) return 0;
  return CRegistry::SaveToFile(keyPath, file, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS ? outcome : 0;
}
QX_EXPORT int32_t GetDiskFreeSpaceQX(const char* path) {
  journal("GetDiskFreeSpaceQX|" + arg(path));
  return result("GetDiskFreeSpaceQX", 1024);
}
#endif

#if defined(QX_INSTALLER)
namespace {

// The installer library works from the records the setup program wrote,
// through the ANSI registry calls a helper library of its kind would use.
std::string regText(const std::string& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  char buffer[4096] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::string(buffer) : std::string();
}

DWORD regNumber(const std::string& key, const char* name, DWORD fallback) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

bool regSet(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}
bool regSetText(const std::string& key, const char* name, const std::string& value) {
  return regSet(key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}
bool regSetNumber(const std::string& key, const char* name, DWORD value) {
  return regSet(key, name, REG_DWORD, &value, sizeof value);
}

// Deletes the value, and the key once it holds nothing more.
void regDeleteValue(const std::string& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
  RegDeleteValueA(k, name);
  DWORD subKeys = 0, values = 0;
  const bool empty = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subKeys == 0 && values == 0;
  RegCloseKey(k);
  if (empty) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// One install history entry, in the format the setup program undoes.
void record(const std::string& historyKey, const char* counter, const char* entry, const std::string& path) {
  const DWORD n = regNumber(historyKey, counter, 0);
  char name[32];
  std::snprintf(name, sizeof name, entry, static_cast<int>(n));
  regSetText(historyKey, name, path);
  regSetNumber(historyKey, counter, n + 1);
}

std::string parentKey(const std::string& key) {
  const size_t slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

constexpr const char* kSharedKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// The driver as its INF describes it: a section named for the driver gives
// its UI library (ConfigFile) and language monitor ("LanguageMonitor =
// name,file"), and the driver goes in as qvadmin add-driver puts it: the
// modules and the model's data files (colour data, maintenance command
// files) copied into place. A driver its INF does not describe is only
// recorded.
void installDriver(const std::string& driver, const std::string& infPath) {
  char ui[MAX_PATH] = "", monitor[MAX_PATH] = "";
  if (!infPath.empty()) {
    GetPrivateProfileStringA(driver.c_str(), "ConfigFile", "", ui, sizeof ui, infPath.c_str());
    GetPrivateProfileStringA(driver.c_str(), "LanguageMonitor", "", monitor, sizeof monitor, infPath.c_str());
  }
  // "Quorvin Language Monitor,qvkdlmon.dll": the file after the name.
  std::string monitorFile = monitor;
  if (const size_t comma = monitorFile.rfind(','); comma != std::string::npos) monitorFile.erase(0, comma + 1);
  monitorFile.erase(0, monitorFile.find_first_not_of(" \t\""));
  monitorFile.erase(monitorFile.find_last_not_of(" \t\"") + 1);
  qv::platform::spooler::DriverSpec spec(wideOf(driver), wideOf(ui), wideOf(monitorFile));
  if (spec.uiModule.empty()) {
    qv::platform::spooler::addPrinterDriver(spec);
    return;
  }
  std::vector<std::u16string> files;
  for (const std::string& f : qv::driverDataFilesOfUi(ui)) files.push_back(wideOf(f));
  if (!qv::platform::spooler::addDriver(spec, files)) journal("AddDriver failed|" + std::to_string(GetLastError()));
}

// What installDriver copied, taken away with the driver.
void deleteDriverFiles(const std::u16string& uiModule, const std::u16string& monitorModule) {
  // File names only: a driver record names no place outside the folder.
  auto fileName = [](const std::u16string& module) {
    const std::string name = qv::platform::utf16ToUtf8(module).value_or("");
    return name.find_first_of("\\/:") == std::string::npos ? name : std::string();
  };
  const std::string ui = fileName(uiModule), monitor = fileName(monitorModule);
  if (!monitor.empty()) DeleteFileA((std::string(qv::platform::kSystemDirectory) + "\\" + monitor).c_str());
  if (ui.empty()) return;
  DeleteFileA((std::string(qv::platform::kSystemDirectory) + "\\" + ui).c_str());
  for (const std::string& f : qv::driverDataFilesOfUi(ui))
    DeleteFileA((std::string(qv::platform::kDriverDirectory) + "\\" + f).c_str());
}

// The port of the installer's /P switch; for "FILE:" (or none) the one the
// printer is connected on, else "MyInstall.Port" (LPT1: when not set).
std::string installPort(const std::string& params) {
  std::string port;
  if (const size_t at = params.rfind("/P\""); at != std::string::npos) {
    const size_t end = params.find('"', at + 3);
    port = params.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
  }
  if (!port.empty() && port != "FILE:") return port;
  const std::string connected = connectedPort();
  return connected.empty() ? text("MyInstall.Port", "LPT1:") : connected;
}

}  // namespace

// Installs (Setup_Type 1 or 3) or uninstalls (2) the item of `itemKey`. The
// result comes from "MyInstall.<Item_Name>", else "MyInstall", else 1; a
// failed call changes nothing. It returns after the item's duration.
QX_EXPORT int32_t MyInstall(int32_t zero, const char* installingKey, const char* itemKey, int32_t installed) {
  journal("MyInstall|" + std::to_string(zero) + "|" + arg(installingKey) + "|" + arg(itemKey) + "|" +
          std::to_string(installed));
  if (!installingKey || !itemKey) return 0;
  const std::string installing = installingKey, key = itemKey;
  const std::string item = regText(key, "Item_Name");
  const int32_t outcome = result(("MyInstall." + item).c_str(), result("MyInstall", 1));
  // The time the item takes, on the platform's clock: "MyInstall.<Item_Name>.Duration",
  // else "MyInstall.Duration", in milliseconds.
  const int32_t duration = result(("MyInstall." + item + ".Duration").c_str(), result("MyInstall.Duration", 0));
  if (duration > 0) Sleep(static_cast<DWORD>(duration));
  // A test that must see the item while it runs holds it until it clears
  // "MyInstall.<Item_Name>.Hold"; real time, so that a stopped clock stays put.
  const std::string hold = "MyInstall." + item + ".Hold";
  for (int waited = 0; result(hold.c_str(), 0) && waited < 60000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!outcome || item.empty()) return outcome;
  const DWORD setupType = regNumber(installing, "Setup_Type", 1);
  const std::string uninstallInfo = parentKey(installing) + "\\UninstallInfo";
  const std::string valueName = regText(key, "Uninstall_Value_Name");
  const std::string driver = regText(key, "Driver_Name");
  // The installer names the printer after its driver; the setup program
  // gives it its own name afterwards.
  std::string printer = regText(key, "Printer_Name");
  if (printer.empty()) printer = driver;

  if (setupType == 2) {
    journal("UninstCmd|" + item + "|" + regText(key, "UninstCmd") + "|" + regText(key, "UninstParam"));
    if (!driver.empty()) {
      const std::optional<std::u16string> ui = qv::platform::spooler::driverUiModule(wideOf(driver));
      const std::optional<std::u16string> monitor = qv::platform::spooler::driverMonitorModule(wideOf(driver));
      qv::platform::spooler::deletePrinter(wideOf(printer));
      qv::platform::spooler::deletePrinter(wideOf(driver));
      if (qv::platform::spooler::deleteDriver(wideOf(driver), 3))
        deleteDriverFiles(ui.value_or(u""), monitor.value_or(u""));
    }
    if (!valueName.empty()) regDeleteValue(uninstallInfo, valueName.c_str());
    return outcome;
  }

  journal("InstCmd|" + item + "|" + regText(key, "InstCmd") + "|" + regText(key, "InstParam"));
  const std::string history = installing + "\\InstHistory";
  const std::string file = "C:\\WINDOWS\\system32\\qx" + item + ".dll";
  // The system folder, which a fresh machine may not have yet: the first
  // item's file went missing there, unrecorded.
  CreateDirectoryA("C:\\WINDOWS\\system32", nullptr);
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, item.data(), static_cast<DWORD>(item.size()), &written, nullptr);
    CloseHandle(h);
    record(history, "NumOfFiles", "File%d", file);
  }
  const std::string ownKey = "Software\\Qx" + item;
  if (regSetText(ownKey, "Version", "1.0")) record(history, "NumOfKeys", "Key%d", "HKEY_LOCAL_MACHINE\\" + ownKey);
  const std::string shared = "Qx" + item;
  if (regSetText(kSharedKey, shared.c_str(), file))
    record(history, "NumOfValues", "Value%d", std::string("HKEY_LOCAL_MACHINE\\") + kSharedKey + "\\" + shared);
  if (!driver.empty()) {
    installDriver(driver, regText(key, "Inf_Path"));
    qv::platform::spooler::PrinterSpec p;
    p.name = wideOf(driver);
    p.driver = wideOf(driver);
    p.port = wideOf(installPort(regText(key, "InstParam")));
    qv::platform::spooler::addPrinter(p);
  }
  if (!valueName.empty() && regSetText(uninstallInfo, valueName.c_str(), "qx" + item + " /uninstall"))
    record(history, "NumOfValues", "Value%d", "HKEY_LOCAL_MACHINE\\" + uninstallInfo + "\\" + valueName);
  regSetNumber(key, "InstallNow", 2);
  return outcome;
}

// Makes the shortcut of `shortcutKey` as a small .lnk file on the desktop
// (Group 1) or in the program group and tells where with "Shortcut_Path".
QX_EXPORT int32_t MyCreateShortCut(int32_t zero, const char* installingKey, const char* shortcutKey) {
  journal("MyCreateShortCut|" + std::to_string(zero) + "|" + arg(installingKey) + "|" + arg(shortcutKey));
  const int32_t outcome = result("MyCreateShortCut", 1);
  if (!outcome || !shortcutKey) return outcome;
  const std::string key = shortcutKey;
  const std::string name = regText(key, "Name");
  if (name.empty()) return 0;
  const std::string folder = regNumber(key, "Group", 0) == 1
                                 ? std::string("C:\\Documents and Settings\\All Users\\Desktop")
                                 : "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\" +
                                       regText(key, "Folder_Name");
  std::string made;
  for (size_t at = folder.find('\\', 3);; at = folder.find('\\', at + 1)) {
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    if (at == std::string::npos) break;
  }
  const std::string path = folder + "\\" + name + ".lnk";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  const std::string target = regText(key, "Target");
  DWORD written = 0;
  WriteFile(h, target.data(), static_cast<DWORD>(target.size()), &written, nullptr);
  CloseHandle(h);
  regSetText(key, "Shortcut_Path", path);
  return outcome;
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

#if defined(QX_NETWORK_MANAGER) || defined(QX_SET_IP)
namespace {

// The printers both network stand-ins see, none of them on a real network:
// the set-IP library finds them, the network manager describes them by
// address. The default scenario: a printer of the product, one whose
// description lacks the product's model and one of the product without a
// MAC address. SetIP changes a printer's address; the table then lives in
// the REG_BINARY "Setip.Printers" (65 bytes a printer) so the next search,
// in any process of the machine, sees the change.
constexpr size_t kRecordBytes = 65;
// The name's width matters only to the stand-in that can leave it unterminated.
[[maybe_unused]] constexpr size_t kNameBytes = 40;
constexpr size_t kNameAt = 7, kMacAt = 47, kAddressAt = 53, kMaskAt = 57, kGatewayAt = 61;

struct NetPrinter {
  const char* name;
  uint8_t mac[6];
  uint8_t address[4];
  const char* description;
};
const NetPrinter kNetPrinters[] = {
    {"KD-Office", {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, {192, 0, 2, 10}, "MFG:Quorvin;MDL:KD Series;CMD:QV;"},
    {"ZX-Hall", {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x60}, {192, 0, 2, 11}, "MFG:Quorvin;MDL:ZX Series;CMD:QV;"},
    {"KD-Lab", {0, 0, 0, 0, 0, 0}, {192, 0, 2, 12}, "MFG:Quorvin;MDL:KD Series;CMD:QV;"},
};
constexpr size_t kNetPrinterCount = sizeof kNetPrinters / sizeof kNetPrinters[0];
constexpr const char16_t* kPrintersValue = u"Setip.Printers";

using Records = std::vector<uint8_t>;

Records defaultRecords() {
  Records r(kNetPrinterCount * kRecordBytes, 0);
  for (size_t i = 0; i < kNetPrinterCount; ++i) {
    uint8_t* rec = r.data() + i * kRecordBytes;
    std::memcpy(rec + kNameAt, kNetPrinters[i].name, std::strlen(kNetPrinters[i].name));
    std::memcpy(rec + kMacAt, kNetPrinters[i].mac, 6);
    std::memcpy(rec + kAddressAt, kNetPrinters[i].address, 4);
    const uint8_t mask[4] = {255, 255, 255, 0};
    const uint8_t gateway[4] = {192, 0, 2, 1};
    std::memcpy(rec + kMaskAt, mask, 4);
    std::memcpy(rec + kGatewayAt, gateway, 4);
  }
  return r;
}

Records currentRecords() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    Records r(kNetPrinterCount * kRecordBytes);
    DWORD size = static_cast<DWORD>(r.size()), type = 0;
    const LONG got = RegQueryValueExW(key, kPrintersValue, nullptr, &type, r.data(), &size);
    RegCloseKey(key);
    if (got == ERROR_SUCCESS && type == REG_BINARY && size == r.size()) return r;
  }
  return defaultRecords();
}

[[maybe_unused]] void saveRecords(const Records& r) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, kPrintersValue, 0, REG_BINARY, r.data(), static_cast<DWORD>(r.size()));
  RegCloseKey(key);
}

std::string dotted(const uint8_t* b) {
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

[[maybe_unused]] bool parseDotted(const char* text, uint8_t out[4]) {
  unsigned a, b, c, d;
  char tail;
  if (!text || std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  out[0] = static_cast<uint8_t>(a), out[1] = static_cast<uint8_t>(b), out[2] = static_cast<uint8_t>(c),
  out[3] = static_cast<uint8_t>(d);
  return true;
}

// The printer now at that address, as its index in the table.
[[maybe_unused]] std::optional<size_t> printerAt(const char* address) {
  if (!address) return std::nullopt;
  const Records r = currentRecords();
  for (size_t i = 0; i < kNetPrinterCount; ++i)
    if (dotted(r.data() + i * kRecordBytes + kAddressAt) == address) return i;
  return std::nullopt;
}

}  // namespace
#endif

#if defined(QX_NETWORK_MANAGER)
namespace {

// The port as the network manager would make it: a spooler port of that name.
int32_t makePort(const char* port) {
  if (!port || !*port) return 0;
  const bool made = qv::platform::spooler::addPort(wideOf(port)) || GetLastError() == ERROR_ALREADY_EXISTS;
  return made ? 1 : 0;
}

bool deletePort(const char* port) {
  std::u16string monitor = u",XcvMonitor Local Port";
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = SERVER_ACCESS_ADMINISTER;
  HANDLE xcv = nullptr;
  if (!OpenPrinterW(monitor.data(), &xcv, &defaults)) return false;
  std::u16string name = wideOf(port);
  DWORD needed = 0, status = 0;
  const BOOL reached = XcvDataW(xcv, u"DeletePort", reinterpret_cast<BYTE*>(name.data()),
                                static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)), nullptr, 0, &needed, &status);
  ClosePrinter(xcv);
  return reached && status == ERROR_SUCCESS;
}

}  // namespace

// A printer of the scenario at the address answers 0 and its description;
// any other address the set result (else 1, nothing there) and the set text.
// "MyGetPrinterDesc" and "MyGetPrinterDesc.Text" set by a test win.
// The setup program's buffer is 16 KB; the third argument is its option.
QX_EXPORT int32_t MyGetPrinterDesc(const char* t, char* buffer, int32_t option) {
  journal("MyGetPrinterDesc|" + arg(t) + "|" + std::to_string(option));
  const std::optional<size_t> printer = printerAt(t);
  fill(buffer, kUnsizedBuffer, text("MyGetPrinterDesc", printer ? kNetPrinters[*printer].description : "Quorvin KD"));
  return result("MyGetPrinterDesc", printer ? 0 : 1);
}
QX_EXPORT int32_t MyGetIPX(const char* t, char* buffer) {
  journal("MyGetIPX|" + arg(t));
  fill(buffer, kUnsizedBuffer, text("MyGetIPX", "00000000:000000000001"));
  return result("MyGetIPX", 1);
}
// Makes the spooler port (a) unless a test set the result 0.
QX_EXPORT int32_t MySetNetworkPort(const char* a, const char* b, const char* c, const char* d, const char* e,
                                   int32_t n) {
  journal("MySetNetworkPort|" + arg(a) + "|" + arg(b) + "|" + arg(c) + "|" + arg(d) + "|" + arg(e) + "|" +
          std::to_string(n));
  return result("MySetNetworkPort", 1) ? makePort(a) : 0;
}
QX_EXPORT int32_t MySetNetworkPortEx(const char* a, const char* b, const char* c, const char* d, const char* e,
                                     const char* f, const char* g, int32_t n) {
  journal("MySetNetworkPortEx|" + arg(a) + "|" + arg(b) + "|" + arg(c) + "|" + arg(d) + "|" + arg(e) + "|" +
          arg(f) + "|" + arg(g) + "|" + std::to_string(n));
  return result("MySetNetworkPortEx", 1) ? makePort(a) : 0;
}
// Deletes the spooler port (a) through the port monitor; 0 when there is
// none or a printer uses it.
QX_EXPORT int32_t MyDelNetworkPort(const char* a, const char* b, int32_t n) {
  journal("MyDelNetworkPort|" + arg(a) + "|" + arg(b) + "|" + std::to_string(n));
  if (!result("MyDelNetworkPort", 1) || !a || !*a) return 0;
  return deletePort(a) ? 1 : 0;
}
#endif

#if defined(QX_PREINSTALLER)
QX_EXPORT int32_t Preinstall(const char* commandLine, void* owner) {
  journal("Preinstall|" + arg(commandLine));
  // Where the owner's progress bar stands when the pre-installer runs.
  constexpr INT kOwnerProgressBar = 1000;
  if (HWND bar = owner ? GetDlgItem(static_cast<HWND>(owner), kOwnerProgressBar) : nullptr)
    journal("Preinstall.OwnerBar|" + std::to_string(SendMessageA(bar, PBM_GETPOS, 0, 0)));
  return result("Preinstall", 1);
}
#endif

#if defined(QX_SET_IP)
// Gives the printer with that MAC address (twelve hex digits) the address,
// gateway and mask, in the order the setup program passes them; 0, or
// ERROR_INVALID_PARAMETER (87) for a bad address or an unknown MAC. A
// result set by the test wins and changes nothing.
QX_EXPORT int32_t SetIP(const char* ip, const char* gateway, const char* mask, const char* mac) {
  journal("SetIP|" + arg(ip) + "|" + arg(gateway) + "|" + arg(mask) + "|" + arg(mac));
  constexpr int32_t kInvalidParameter = 87;
  const int32_t forced = result("SetIP", -1);
  if (forced >= 0) return forced;
  uint8_t address[4], netmask[4], route[4];
  if (!parseDotted(ip, address) || !parseDotted(mask, netmask) || !parseDotted(gateway, route) || !mac)
    return kInvalidParameter;
  Records r = currentRecords();
  for (size_t i = 0; i < kNetPrinterCount; ++i) {
    uint8_t* rec = r.data() + i * kRecordBytes;
    char hex[13];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", rec[kMacAt], rec[kMacAt + 1], rec[kMacAt + 2],
                  rec[kMacAt + 3], rec[kMacAt + 4], rec[kMacAt + 5]);
    std::string wanted = mac;
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::strcmp(hex, "000000000000") == 0 || wanted != hex) continue;
    std::memcpy(rec + kAddressAt, address, 4);
    std::memcpy(rec + kMaskAt, netmask, 4);
    std::memcpy(rec + kGatewayAt, route, 4);
    saveRecords(r);
    return 0;
  }
  return kInvalidParameter;
}
// Without a buffer: the count of printers found, result 0. With one: the
// records that fit in *size bytes and their count; 122 (buffer too small)
// when some did not fit. A test can make it misbehave: "GetNetPrinter.Count"
// is the count it reports without a buffer, "GetNetPrinter.Reported" the
// count it reports with one, whatever fit; "GetNetPrinter.Unterminated" fills
// the first name's 40 bytes without a NUL (control characters included).
// "GetNetPrinter" set by the test is the result of every call, and
// "GetNetPrinter.Throw" makes it throw, as a faulting library would.
QX_EXPORT int32_t GetNetPrinter(char* buffer, int32_t* size, int32_t* count) {
  journal("GetNetPrinter|" + std::to_string(size ? *size : -1) + "|" + std::to_string(count ? *count : -1));
  if (result("GetNetPrinter.Throw", 0)) throw std::runtime_error("GetNetPrinter faulted");
  constexpr int32_t kInsufficientBuffer = 122;
  Records r = currentRecords();
  if (result("GetNetPrinter.Unterminated", 0)) {
    uint8_t* name = r.data() + kNameAt;
    std::memset(name, 'N', kNameBytes);
    name[2] = 0x01;
    name[3] = 0x1B;
  }
  const int32_t found = static_cast<int32_t>(kNetPrinterCount);
  int32_t outcome = 0;
  if (!buffer) {
    if (count) *count = result("GetNetPrinter.Count", found);
  } else {
    const int32_t room = size && *size > 0 ? *size / static_cast<int32_t>(kRecordBytes) : 0;
    const int32_t written = room < found ? room : found;
    std::memcpy(buffer, r.data(), static_cast<size_t>(written) * kRecordBytes);
    if (count) *count = result("GetNetPrinter.Reported", written);
    if (written < found) outcome = kInsufficientBuffer;
  }
  return result("GetNetPrinter", outcome);
}
#endif

#if defined(QX_REMOTE_INSTALL)
namespace {

// The request block of the remote install: eight zero-terminated texts.
constexpr size_t kRequestFields = 8;
constexpr size_t kRequestFieldBytes = 256;
constexpr size_t kRegistryFileField = 6;

}  // namespace

// Journals "DoRemoteInstall|<the eight fields>", then the registry file the
// request names, one line "RtReg|<line>" for each of its lines.
QX_EXPORT int32_t DoRemoteInstall(void* request) {
  if (!request) {
    journal("DoRemoteInstall|(null)");
    return 0;
  }
  const auto* block = static_cast<const char*>(request);
  std::string line = "DoRemoteInstall";
  std::string fields[kRequestFields];
  for (size_t i = 0; i < kRequestFields; ++i) {
    const char* field = block + i * kRequestFieldBytes;
    fields[i].assign(field, strnlen(field, kRequestFieldBytes));
    line += "|" + fields[i];
  }
  journal(line);
  HANDLE h = CreateFileA(fields[kRegistryFileField].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(h);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(at, end - at);
      if (!part.empty() && part.back() == '\r') part.pop_back();
      journal("RtReg|" + part);
      at = end + 1;
    }
  }
  return result("DoRemoteInstall", 1);
}
#endif

// The resource library (QX_RESOURCE) exports nothing: it carries bitmaps only.

#if defined(QX_PROGRAM)
namespace {

// The parameters as the starter gave them, quotes and blanks included:
// what follows the program path of the command line.
std::string parametersGiven(int argc, char** argv) {
  const char* line = std::getenv("QV_COMMAND_LINE");
  if (!line || !*line) {
    std::string joined;
    for (int i = 1; i < argc; ++i) joined += (i > 1 ? " " : "") + std::string(argv[i]);
    return joined;
  }
  const std::string whole = line;
  size_t end = whole.front() == '"' ? whole.find('"', 1) : whole.find(' ');
  end = end == std::string::npos ? whole.size() : end + (whole.front() == '"' ? 1 : 0);
  std::string parameters = whole.substr(end);
  if (!parameters.empty() && parameters.front() == ' ') parameters.erase(0, 1);
  return parameters;
}

// The test releases the program by making the file; polling it is the
// program's own business, the test only waits for the process to end. A
// machine removed by a test that gave up ends it too.
[[maybe_unused]] void waitForRelease() {
  const std::string root = qv::platform::machineRoot();
  const std::string release = root + "/" + QX_PROGRAM + ".release";
  while (!std::filesystem::exists(release) && std::filesystem::exists(root))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

int main(int argc, char** argv) {
  journal(std::string(QX_PROGRAM) + "|" + parametersGiven(argc, argv));
#if defined(QX_WAITS_FOR_RELEASE)
  waitForRelease();
#endif
  return 0;
}
#endif
