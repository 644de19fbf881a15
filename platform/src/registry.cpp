// The registry over the machine's database.
#include "platform/registry.h"

LONG RegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY result) {
  if (result) *result = nullptr;
  return static_cast<LONG>(ERROR_NOT_SUPPORTED);
}
LONG RegCreateKeyExW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD) {
  if (result) *result = nullptr;
  return static_cast<LONG>(ERROR_NOT_SUPPORTED);
}
LONG RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return static_cast<LONG>(ERROR_NOT_SUPPORTED); }
LONG RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return static_cast<LONG>(ERROR_NOT_SUPPORTED); }
LONG RegDeleteValueW(HKEY, LPCWSTR) { return static_cast<LONG>(ERROR_NOT_SUPPORTED); }
LONG RegCloseKey(HKEY) { return static_cast<LONG>(ERROR_INVALID_HANDLE); }

namespace qv::platform::registry {
bool makeKeyReadOnly(HKEY, LPCWSTR) { return false; }
}  // namespace qv::platform::registry
