// The printers' lines under HKCU's Devices key, which older programs read
// to find a printer's port.
#include "platform/spooler.h"

#include <string>
#include <vector>

#include "platform/registry.h"
#include "winspool/spooler_handles.h"

namespace qv::platform::spooler {
namespace {

constexpr char16_t kDevicesKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
constexpr size_t kMaxNameChars = 260;

}  // namespace

void setDevicesValue(const std::u16string& printer, const std::u16string* port) {
  if (printer.empty()) return;
  HKEY key = nullptr;
  // Only a machine that keeps the lines gets them: the key is never made here.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDevicesKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (port) {
    const std::u16string line = u"winspool," + *port;
    RegSetValueExW(key, printer.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                   static_cast<DWORD>((line.size() + 1) * sizeof(WCHAR)));
  } else {
    RegDeleteValueW(key, printer.c_str());
  }
  RegCloseKey(key);
}

std::optional<std::u16string> devicesValue(const std::u16string& printer) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDevicesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::vector<WCHAR> text(kMaxNameChars * 2 + 1, 0);
  DWORD size = static_cast<DWORD>((text.size() - 1) * sizeof(WCHAR));
  const LONG r = RegQueryValueExW(key, printer.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return std::nullopt;
  return std::u16string(text.data());
}

}  // namespace qv::platform::spooler
