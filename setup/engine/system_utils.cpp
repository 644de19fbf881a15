// System queries of the setup program over the platform's calls.
#include "engine/system_utils.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/external_fnt.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "platform/machine/clock.h"
#include "platform/services.h"
#include "platform/sync.h"
#include "platform/machine/system_modules.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/sized_read.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;


bool isServicePack(const char* csd, const char* a, const char* b = nullptr) {
  const std::string upper = text::toUpper(csd);
  return upper == a || (b && upper == b);
}

constexpr DWORD kWaitStepMs = 1000;
constexpr int kMaxPnPWaitCalls = 300;
constexpr DWORD kMinServicePollMs = 100;
constexpr DWORD kMaxServicePollMs = 1000;

}  // namespace

bool GetOSVersion(int* codeOut, int* familyOut) {
  if (!codeOut || !familyOut) return false;
  int& code = *codeOut;
  int& family = *familyOut;
  OSVERSIONINFOEXA v{};
  v.dwOSVersionInfoSize = sizeof v;
  bool extended = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&v)) != FALSE;
  if (!extended) {
    v = OSVERSIONINFOEXA{};
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&v))) return false;
  }
  const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      code = 2;
      family = 2;
      return true;
    case VER_PLATFORM_WIN32_WINDOWS:
      family = 10;
      if (major == 4 && minor == 0)
        code = isServicePack(v.szCSDVersion, "B", "C") ? 4 : 3;
      else if (major == 4 && minor == 10)
        code = isServicePack(v.szCSDVersion, "A") ? 7 : 6;
      else if (major == 4 && minor == 90)
        code = 9;
      else
        code = 10;
      return true;
    default:
      family = major >= 5 ? 17 : 15;
      if (major == 3)
        code = 11;
      else if (major == 4)
        code = 12;
      else if (major == 5 && minor == 0)
        code = 13;
      else if (major == 5 && minor == 1)
        code = 14;
      else if (major == 5 && minor == 2)
        code = (IsWow64() && extended && v.wProductType == VER_NT_WORKSTATION) ? 14 : 16;
      else if (major == 6)
        code = 18;
      else
        code = 13;
      return true;
  }
}

bool IsWow64() {
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  if (!kernel) return false;
  using IsWow64ProcessFn = BOOL (*)(HANDLE, BOOL*);
  FARPROC p = GetProcAddress(kernel, "IsWow64Process");
  BOOL wow = FALSE;
  const bool ok = p && reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(p))(GetCurrentProcess(), &wow);
  FreeLibrary(kernel);
  return ok && wow;
}

bool PortExists(const char* name) {
  if (!name || !*name) return false;
  DWORD count = 0;
  std::vector<BYTE> buffer;
  if (!qv::platform::readSized(buffer, [&](BYTE* b, DWORD size, DWORD* needed) {
        return EnumPortsA(nullptr, 2, b, size, needed, &count) != 0;
      }))
    return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pPortName && text::equalsIgnoreCase(ports[i].pPortName, name)) return true;
  return false;
}


bool IsAdmin() { return IsUserAnAdmin() != FALSE; }

bool IsDriverInstalled(const char* name, bool checkPrinters) {
  if (!name || !*name) return false;
  DWORD count = 0;
  char* noName = nullptr;
  auto list = [&](LPBYTE buffer, DWORD size, DWORD* needed) {
    return (checkPrinters ? EnumPrintersA(PRINTER_ENUM_LOCAL, noName, 2, buffer, size, needed, &count)
                          : EnumPrinterDriversA(noName, noName, 3, buffer, size, needed, &count)) != 0;
  };
  std::vector<BYTE> buffer;
  if (!qv::platform::readSized(buffer, list)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const char* driver = checkPrinters ? reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())[i].pDriverName
                                       : reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data())[i].pName;
    if (driver && text::equalsIgnoreCase(driver, name)) return true;
  }
  return false;
}

namespace {

struct ServiceHandles {
  SC_HANDLE manager = nullptr;
  SC_HANDLE service = nullptr;
  ~ServiceHandles() {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
  }
};

DWORD openService(const char* name, ServiceHandles& h) {
  h.manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!h.manager) return GetLastError();
  h.service = OpenServiceA(h.manager, name, SERVICE_ALL_ACCESS);
  return h.service ? ERROR_SUCCESS : GetLastError();
}

// Polls while the service is in `pending`, a tenth of its wait hint at a
// time (100 ms to 1 s); gives up once the wait hint has passed without its
// checkpoint moving.
DWORD waitWhilePending(SC_HANDLE service, SERVICE_STATUS& status, DWORD pending) {
  DWORD start = GetTickCount();
  DWORD checkPoint = status.dwCheckPoint;
  while (status.dwCurrentState == pending) {
    DWORD pause = status.dwWaitHint / 10;
    if (pause < kMinServicePollMs) pause = kMinServicePollMs;
    if (pause > kMaxServicePollMs) pause = kMaxServicePollMs;
    Sleep(pause);
    if (!QueryServiceStatus(service, &status)) return GetLastError();
    if (status.dwCheckPoint > checkPoint) {
      start = GetTickCount();
      checkPoint = status.dwCheckPoint;
    } else if (GetTickCount() - start > status.dwWaitHint) {
      break;
    }
  }
  return ERROR_SUCCESS;
}

DWORD driveService(const char* name, DWORD* state, DWORD wanted, DWORD pending) {
  ServiceHandles h;
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  if (const DWORD e = openService(name, h)) return e;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(h.service, &status)) return GetLastError();
  if (status.dwCurrentState == wanted) {
    if (state) *state = wanted;
    return ERROR_SUCCESS;
  }
  const BOOL asked = wanted == SERVICE_RUNNING ? StartServiceA(h.service, 0, nullptr)
                                               : ControlService(h.service, SERVICE_CONTROL_STOP, &status);
  if (!asked || !QueryServiceStatus(h.service, &status)) return GetLastError();
  const DWORD e = waitWhilePending(h.service, status, pending);
  if (state) *state = status.dwCurrentState;
  if (e) return e;
  return status.dwCurrentState == wanted ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_CONTROL;
}

}  // namespace

DWORD StartServiceWait(const char* name, DWORD* state) {
  return driveService(name, state, SERVICE_RUNNING, SERVICE_START_PENDING);
}

DWORD StopServiceWait(const char* name, DWORD* state) {
  return driveService(name, state, SERVICE_STOPPED, SERVICE_STOP_PENDING);
}

DWORD QueryServiceState(const char* name, DWORD* state) {
  if (!state) return ERROR_INVALID_PARAMETER;
  ServiceHandles h;
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  if (const DWORD e = openService(name, h)) return e;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(h.service, &status)) return GetLastError();
  *state = status.dwCurrentState;
  return ERROR_SUCCESS;
}

bool WaitPnPInstallEvents(bool keepInFront) {
  HMODULE setupApi = LoadLibraryA("Setupapi.dll");
  if (!setupApi) return false;
  using WaitFn = DWORD (*)(DWORD);
  FARPROC p = GetProcAddress(setupApi, "CMP_WaitNoPendingInstallEvents");
  if (!p) {
    FreeLibrary(setupApi);
    return false;
  }
  auto wait = reinterpret_cast<WaitFn>(reinterpret_cast<void (*)()>(p));
  if (wait(kWaitStepMs) == WAIT_OBJECT_0) {
    FreeLibrary(setupApi);
    return false;
  }
  // Bounded in both modes: a device install that never ends must not hold
  // the setup program for ever.
  CSetupApp* app = GetSetupApp();
  for (int calls = 1; calls < kMaxPnPWaitCalls && wait(kWaitStepMs) == WAIT_TIMEOUT; ++calls)
    if (keepInFront && app) app->env().GetExternalFnt().MySetForegroundNHWdDialog();
  FreeLibrary(setupApi);
  return true;
}

namespace {

constexpr const char* kSetupKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
constexpr REGSAM kWow64View = 0x0100;  // KEY_WOW64_64KEY: the 64-bit system's own key
constexpr DWORD kSourcePathBytes = 260;

struct OpenedKey {
  HKEY key = nullptr;
  ~OpenedKey() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

DWORD SetSetupSourcePath(const char* path) {
  if (!path || !*path) return ERROR_INVALID_PARAMETER;
  std::string value = path;
  const bool wow64 = IsWow64();
  if (wow64) value = text::replaceAll(text::toUpper(value), "\\SYSTEM32\\", "\\SYSWOW64\\");
  OpenedKey k;
  if (const LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupKey, 0, KEY_ALL_ACCESS | (wow64 ? kWow64View : 0), &k.key))
    return static_cast<DWORD>(e);
  BYTE current[kSourcePathBytes] = {};
  DWORD size = sizeof current, type = REG_SZ;
  const bool haveCurrent = RegQueryValueExA(k.key, "SourcePath", nullptr, &type, current, &size) == ERROR_SUCCESS;
  if (!haveCurrent) type = REG_SZ;
  DWORD originalSize = 0;
  const bool haveOriginal = RegQueryValueExA(k.key, "SourcePath_ORG", nullptr, nullptr, nullptr, &originalSize) ==
                            ERROR_SUCCESS;
  if (haveCurrent && !haveOriginal) RegSetValueExA(k.key, "SourcePath_ORG", 0, type, current, size);
  return static_cast<DWORD>(RegSetValueExA(k.key, "SourcePath", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1)));
}

DWORD RestoreSetupSourcePath() {
  OpenedKey k;
  const REGSAM view = IsWow64() ? kWow64View : 0;
  if (const LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupKey, 0, KEY_ALL_ACCESS | view, &k.key))
    return static_cast<DWORD>(e);
  BYTE original[kSourcePathBytes] = {};
  DWORD size = sizeof original, type = REG_SZ;
  if (RegQueryValueExA(k.key, "SourcePath_ORG", nullptr, &type, original, &size) == ERROR_SUCCESS)
    RegSetValueExA(k.key, "SourcePath", 0, type, original, size);
  return static_cast<DWORD>(RegDeleteValueA(k.key, "SourcePath_ORG"));
}
