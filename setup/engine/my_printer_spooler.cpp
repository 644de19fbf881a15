// The spooler work the setup program does on its printers: names, shares,
// ports, the default printer, the driver's INF, and the lists the pages show.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/api_function.h"
#include "engine/copy_file.h"
#include "engine/install_state.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sized_read.h"
#include "platform/setup_api.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

// The families GetOSVersion reports.
constexpr int kSpoolerFamily9x = 10;
constexpr int kFamilyNt4 = 15;
constexpr int kFamily2000 = 17;
constexpr int kWindows2000 = 13;

constexpr const char* kDevicesKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

template <typename F>
F as(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// A system library loaded by name, freed on every path.
class Library {
 public:
  explicit Library(const char* name) : module_(LoadLibraryA(name)) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FARPROC find(const char* function) const { return module_ ? GetProcAddress(module_, function) : nullptr; }

 private:
  HMODULE module_;
};

class PrinterHandle {
 public:
  ~PrinterHandle() {
    if (handle_) ClosePrinter(handle_);
  }
  HANDLE* out() { return &handle_; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Reads the printer's level-2 record, lets `edit` change it and writes it
// back; each failing step is logged with its error and the printer's name.
bool changePrinter(const char* name, bool administer, const std::function<void(PRINTER_INFO_2A&)>& edit) {
  PrinterHandle printer;
  char raw[] = "RAW";
  PRINTER_DEFAULTSA defaults{raw, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(name), printer.out(), administer ? &defaults : nullptr)) {
    GetLog().WriteError(GetLastError(), "OpenPrinter (%s)", name);
    return false;
  }
  std::vector<BYTE> buffer(sizeof(PRINTER_INFO_2A), 0);
  if (!qv::platform::readSized(buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return GetPrinterA(printer.get(), 2, b, size, needed) != 0;
      })) {
    GetLog().WriteError(GetLastError(), "GetPrinter (%s)", name);
    return false;
  }
  auto& info = *reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  edit(info);
  if (!SetPrinterA(printer.get(), 2, buffer.data(), 0)) {
    GetLog().WriteError(GetLastError(), "SetPrinter (%s)", name);
    return false;
  }
  return true;
}

// The 9x family keeps the default as the printer's attribute. The printer
// is opened for administration: the spooler takes no change through a
// handle opened for use only.
bool setDefaultPrinterAttribute(const char* name) {
  return changePrinter(name, true, [](PRINTER_INFO_2A& info) { info.Attributes |= PRINTER_ATTRIBUTE_DEFAULT; });
}

// NT 4 and older read the default from WIN.INI's "Device" line.
bool setDefaultPrinterRegistry(const char* name) {
  char device[kPrinterNameBytes * 2] = {};
  if (CRegistry::GetValue(kDevicesKey, name, device, HKEY_CURRENT_USER, sizeof device) != ERROR_SUCCESS || !device[0])
    return false;
  const std::string line = std::string(name) + "," + device;
  return WriteProfileStringA("Windows", "Device", line.c_str()) != FALSE;
}

bool setDefaultPrinterApi(const char* name) {
  {
    Library spooler("WinSpool.drv");
    if (FARPROC f = spooler.find("SetDefaultPrinterA"); f && as<BOOL (*)(LPCSTR)>(f)(name)) return true;
  }
  return setDefaultPrinterRegistry(name);
}

// The machine's printers at level 2; false when they cannot be enumerated.
bool localPrinters(std::vector<BYTE>& buffer, DWORD& count) {
  count = 0;
  buffer.clear();
  return qv::platform::readSized(buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
    return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, &count) != 0;
  });
}

const PRINTER_INFO_2A* printerAt(const std::vector<BYTE>& buffer, DWORD i) {
  return reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()) + i;
}

// Appends a name and its NUL when they and the list's closing empty name
// fit the list buffer.
bool appendName(char* buffer, size_t& at, std::string_view name) {
  if (at + name.size() + 2 > kPrinterListBytes) return false;
  std::memcpy(buffer + at, name.data(), name.size());
  at += name.size();
  buffer[at++] = '\0';
  buffer[at] = '\0';
  return true;
}

std::string withoutTrailingSlash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The INF copied alone into the system's INF folder under its own name.
bool copyInfToInfFolder(const std::string& infPath) {
  const size_t slash = infPath.rfind('\\');
  if (slash == std::string::npos) return false;
  const std::string destination = GetSystemInfo().GetInfDir() + infPath.substr(slash);
  return CopyOneFile(infPath.c_str(), destination.c_str(), true);
}

}  // namespace

bool SetDefaultPrinter(const char* name) {
  if (text::empty(name)) return false;
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  bool done = false;
  switch (family) {
    case kSpoolerFamily9x:
      done = setDefaultPrinterAttribute(name);
      break;
    case kFamilyNt4:
      done = setDefaultPrinterRegistry(name);
      break;
    case kFamily2000:
      done = setDefaultPrinterApi(name);
      break;
    default:
      break;
  }
  if (!done) {
    GetLog().Write("Set Default Printer (%s) fail", name);
    return false;
  }
  SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
  GetLog().Write("Set Default Printer (%s) Success", name);
  return true;
}

bool SetPrinterName(const char* oldName, const char* newName) {
  if (text::empty(oldName) || text::empty(newName)) return false;
  if (text::equalsIgnoreCase(oldName, newName)) return true;
  if (!changePrinter(oldName, true, [&](PRINTER_INFO_2A& info) { info.pPrinterName = const_cast<char*>(newName); }))
    return false;
  GetLog().Write("Set %s Printer name as %s successfully!", oldName, newName);
  return true;
}

bool SetPrinterPort(const char* printer, const char* port) {
  if (text::empty(printer) || text::empty(port)) return false;
  if (!changePrinter(printer, true, [&](PRINTER_INFO_2A& info) {
        info.pPortName = const_cast<char*>(port);
        info.pSecurityDescriptor = nullptr;
      }))
    return false;
  GetLog().Write("Set %s Printer port as %s successfully!", printer, port);
  return true;
}

bool EnumPortNames(char* out, int* count) {
  if (!out || !count) return false;
  *count = 0;
  DWORD returned = 0;
  std::vector<BYTE> buffer;
  const bool listed = qv::platform::readSized(buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
    return EnumPortsA(nullptr, 1, b, size, needed, &returned) != 0;
  });
  // No ports at all is as much a failure as a list that cannot be read.
  if (!listed || buffer.empty()) return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
  size_t at = 0;
  for (DWORD i = 0; i < returned; ++i) {
    const std::string name = ports[i].pName ? ports[i].pName : "";
    if (name.empty() || text::toUpper(name).find("COM") != std::string::npos) continue;
    // The list ends where the caller's buffer does: a name that does not
    // fit whole is left out with every one after it.
    if (!appendName(out, at, name)) break;
    ++*count;
  }
  return true;
}

bool CMyPrinter::ApplyPrinterNames() const {
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.installed && !r.printerName.empty()) SetPrinterName(r.driverName.c_str(), r.printerName.c_str());
  }
  return true;
}

bool CMyPrinter::ApplyPrinterShares() const {
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.share && r.installed && !r.shareName.empty()) SharePrinter(r.driverName.c_str(), r.shareName.c_str());
  }
  return true;
}

bool CMyPrinter::ApplyPrinterPorts() const {
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.setPort && !SetPrinterPort(r.driverName.c_str(), r.port.c_str()))
      GetLog().Write("Set %s printer port to %s => fail", r.driverName.c_str(), r.port.c_str());
  }
  return true;
}

bool CMyPrinter::ApplyDefaultPrinter(bool useNewName) const {
  const PRINTER_DATA* picked = nullptr;
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.defaultPrinter && r.installed) picked = &r;
  }
  if (!picked) return false;
  if (useNewName) {
    SetDefaultPrinter(picked->printerName.c_str());
  } else {
    SetDefaultPrinter(picked->driverName.c_str());
    CopyOemInf(picked->infPath.c_str(), picked->spare.c_str());
  }
  return true;
}

bool CMyPrinter::SharePrinter(const char* printer, const char* shareName) {
  if (text::empty(printer) || text::empty(shareName)) return false;
  if (!changePrinter(printer, true, [&](PRINTER_INFO_2A& info) {
        info.pShareName = const_cast<char*>(shareName);
        info.Attributes |= PRINTER_ATTRIBUTE_SHARED;
      }))
    return false;
  GetLog().Write("Share %s Printer with %s share name successfully!", printer, shareName);
  return true;
}

int CMyPrinter::MyGetPrinterInPC(char* buffer) {
  if (!buffer) return -1;
  std::vector<BYTE> printers;
  DWORD count = 0;
  if (!localPrinters(printers, count)) return -1;
  size_t at = 0;
  int names = 0;
  buffer[0] = '\0';
  for (DWORD i = 0; i < count; ++i) {
    const char* name = printerAt(printers, i)->pPrinterName;
    if (text::empty(name)) continue;
    if (!appendName(buffer, at, name)) return -1;
    ++names;
  }
  return names;
}

bool CMyPrinter::MyGetDefaultPrinter(std::string& out) {
  char name[kPrinterNameBytes] = {};
  {
    Library spooler("Winspool.drv");
    DWORD chars = sizeof name;
    if (FARPROC f = spooler.find("GetDefaultPrinterA"); f && as<BOOL (*)(LPSTR, LPDWORD)>(f)(name, &chars) && name[0]) {
      out = name;
      return true;
    }
  }
  std::vector<BYTE> printers;
  DWORD count = 0;
  if (!localPrinters(printers, count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2A* p = printerAt(printers, i);
    // Only a printer whose one attribute is the default counts.
    if (p->Attributes != PRINTER_ATTRIBUTE_DEFAULT || text::empty(p->pPrinterName)) continue;
    out = p->pPrinterName;
    return true;
  }
  return false;
}

bool CMyPrinter::IsPrinterNameInUse(const char* name, const char* ownName) const {
  if (text::empty(name)) return false;
  const std::string own = ownName ? ownName : "";
  const auto taken = [&](const std::string& other) {
    return text::equalsIgnoreCase(other, name) && !text::equalsIgnoreCase(other, own);
  };
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.installed && taken(r.driverName)) return true;
  }
  std::vector<BYTE> printers;
  DWORD count = 0;
  if (!localPrinters(printers, count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const char* other = printerAt(printers, i)->pPrinterName;
    if (other && taken(other)) return true;
  }
  return false;
}

bool CMyPrinter::IsInfSigned(const char* infPath) {
  if (text::empty(infPath)) return false;
  const CAPIFunction& api = GetAPIFunction();
  UINT errorLine = 0;
  HINF inf = api.SetupOpenInfFile(infPath, "Printer", INF_STYLE_WIN4, &errorLine);
  if (inf == INVALID_HANDLE_VALUE_HINF) {
    GetLog().WriteError(GetLastError(), "Check Inf fail!!  [OpenInf(%s)]", infPath);
    GetLog().Write("[%s] inf is unsigned", infPath);
    return false;
  }
  bool isSigned = false;
  DWORD needed = 0;
  api.SetupGetInfInformation(inf, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<BYTE> information(needed, 0);
    auto* info = reinterpret_cast<PSP_INF_INFORMATION>(information.data());
    char catalog[kPrinterNameBytes] = {};
    if (api.SetupGetInfInformation(inf, INFINFO_INF_SPEC_IS_HINF, info, needed, &needed) &&
        api.SetupQueryInfVersionInformation(info, 0, "CatalogFile", catalog, sizeof catalog, nullptr) && catalog[0]) {
      const std::string folder = folderOf(infPath);
      const std::string path = (folder.empty() ? std::string() : folder + "\\") + catalog;
      isSigned = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
  }
  api.SetupCloseInfFile(inf);
  GetLog().Write(isSigned ? "[%s] inf is signed" : "[%s] inf is unsigned", infPath);
  return isSigned;
}

bool CMyPrinter::CopyOemInf(const char* infPath, const char*) {
  if (text::empty(infPath)) return false;
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  if (family == kFamily2000 && IsInfSigned(infPath)) {
    const CInstallState& state = GetInstallState();
    std::string path = infPath;
    const std::string source = withoutTrailingSlash(state.GetSourceDir());
    if (!source.empty() && text::findIgnoreCase(path, source) == 0 &&
        (path.size() == source.size() || path[source.size()] == '\\'))
      path = withoutTrailingSlash(state.GetInstallDir()) + path.substr(source.size());
    Library setupApi("setupapi.dll");
    FARPROC f = setupApi.find("SetupCopyOEMInfA");
    if (!f) {
      GetLog().WriteError(GetLastError(), "GetProcAddress (SetupCopyOEMInfA)");
      return false;
    }
    char destination[kPrinterNameBytes] = {};
    using CopyOemInfProc = BOOL (*)(LPCSTR, LPCSTR, DWORD, DWORD, LPSTR, DWORD, LPDWORD, LPSTR*);
    const BOOL copied = as<CopyOemInfProc>(f)(path.c_str(), nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, destination,
                                              sizeof destination, nullptr, nullptr);
    const DWORD error = copied ? ERROR_SUCCESS : GetLastError();
    if (!copied && error != ERROR_FILE_EXISTS) {
      GetLog().WriteError(error, "SetupCopyOEMInf (%s)", path.c_str());
      return false;
    }
    GetLog().Write("SetupCopyOEMInf (%s) => [%s]", path.c_str(), destination);
    return true;
  }
  if (family != kFamily2000 || code == kWindows2000) return copyInfToInfFolder(infPath);
  if (GetOptions().setSourcePath) CopyDriverFiles(infPath);
  return false;
}

bool CMyPrinter::CopyDriverFiles(const char* infPath) {
  if (text::empty(infPath)) return false;
  const std::string folder = folderOf(infPath);
  const std::string destination =
      GetSystemInfo().GetSystemDir() + "\\drivers\\" + GetProgramInfo().mfg;
  if (folder.empty() || !CopyDirectoryTree(folder.c_str(), destination.c_str(), true, true)) {
    GetLog().Write("copy directory fail!! [%s]", folder.c_str());
    return false;
  }
  copyInfToInfFolder(infPath);
  if (const DWORD e = SetSetupSourcePath(destination.c_str()); e != ERROR_SUCCESS) {
    GetLog().WriteError(e, "Set Source Path fail!! [%s]", destination.c_str());
    return false;
  }
  return true;
}
