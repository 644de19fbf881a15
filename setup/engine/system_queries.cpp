// System queries of the engine over the platform's calls.
#include "system_queries.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/registry_utils.h"
#include "platform/modules.h"
#include "platform/registry_ansi.h"
#include "platform/spooler_enum.h"
#include "platform/system_info.h"
#include "text_util.h"

namespace qv::setup::system {

namespace {

constexpr DWORD kTextBytes = 4096;

bool isServicePack(const char* csd, const char* a, const char* b = nullptr) {
  const std::string upper = text::toUpper(csd);
  return upper == a || (b && upper == b);
}

}  // namespace

bool osVersion(int& code, int& family) {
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
        code = (isWow64() && extended && v.wProductType == VER_NT_WORKSTATION) ? 14 : 16;
      else if (major == 6)
        code = 18;
      else
        code = 13;
      return true;
  }
}

bool isWow64() {
  HMODULE kernel = LoadLibraryA("Kernel32.dll");
  if (!kernel) return false;
  using IsWow64ProcessFn = BOOL (*)(HANDLE, BOOL*);
  FARPROC p = GetProcAddress(kernel, "IsWow64Process");
  BOOL wow = FALSE;
  const bool ok = p && reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(p))(GetCurrentProcess(), &wow);
  FreeLibrary(kernel);
  return ok && wow;
}

bool isWindowsMe() {
  char version[kTextBytes] = {};
  if (CRegistry::GetValue("Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", version,
                          HKEY_LOCAL_MACHINE, sizeof version) != 0)
    return false;
  return std::strstr(version, "4.90.") != nullptr;
}

bool portExists(const char* name) {
  if (!name || !*name) return false;
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  auto buffer = std::make_unique<BYTE[]>(needed);
  if (!EnumPortsA(nullptr, 2, buffer.get(), needed, &needed, &count)) return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_2A*>(buffer.get());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pPortName && text::equalsIgnoreCase(ports[i].pPortName, name)) return true;
  return false;
}

}  // namespace qv::setup::system
