// The ANSI forms of opening, reading and changing a printer and of the
// default printer, each converting and calling its wide form, and the
// printers' lines under HKCU's Devices key.
#include "platform/spooler.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide_case.h"
#include "platform/registry.h"
#include "winspool/spooler_handles.h"

namespace qv::platform::spooler {
namespace {

constexpr char16_t kDevicesKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
constexpr size_t kMaxNameChars = 260;

std::string ansiOf(LPCWSTR s) { return s ? ansi::narrow(std::u16string(s)) : std::string(); }

std::u16string boundedWide(LPCSTR s) {
  size_t n = 0;
  while (n <= kMaxNameChars && s[n]) ++n;
  return ansi::widen(std::string_view(s, n));
}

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

namespace sp = qv::platform::spooler;

BOOL OpenPrinterA(LPSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSA defaults) {
  return sp::guarded([&]() -> BOOL {
    if (printer) *printer = nullptr;
    std::u16string name, datatype;
    if (printerName) name = sp::boundedWide(printerName);
    PRINTER_DEFAULTSW wideDefaults{};
    if (defaults) {
      if (defaults->pDevMode) return sp::failWith(ERROR_INVALID_PARAMETER);
      if (defaults->pDatatype) {
        datatype = sp::boundedWide(defaults->pDatatype);
        if (qv::platform::wide::folded(datatype) != u"raw") return sp::failWith(ERROR_INVALID_DATATYPE);
        wideDefaults.pDatatype = datatype.data();
      }
      wideDefaults.DesiredAccess = defaults->DesiredAccess;
    }
    return OpenPrinterW(printerName ? name.data() : nullptr, printer, defaults ? &wideDefaults : nullptr);
  });
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return sp::guarded([&]() -> BOOL {
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!needed) return sp::failWith(ERROR_INVALID_PARAMETER);
    DWORD wideNeeded = 0;
    std::vector<uint8_t> wide;
    while (!GetPrinterW(printer, 2, wide.data(), static_cast<DWORD>(wide.size()), &wideNeeded)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || wideNeeded <= wide.size()) return FALSE;
      wide.resize(wideNeeded);
    }
    const auto& w = *reinterpret_cast<const PRINTER_INFO_2W*>(wide.data());
    const std::string texts[] = {sp::ansiOf(w.pServerName), sp::ansiOf(w.pPrinterName), sp::ansiOf(w.pShareName),
                                 sp::ansiOf(w.pPortName),   sp::ansiOf(w.pDriverName),  sp::ansiOf(w.pComment),
                                 sp::ansiOf(w.pLocation),   sp::ansiOf(w.pSepFile),     sp::ansiOf(w.pPrintProcessor),
                                 sp::ansiOf(w.pDatatype),   sp::ansiOf(w.pParameters)};
    size_t total = sizeof(PRINTER_INFO_2A);
    for (const std::string& t : texts) total += t.size() + 1;
    *needed = static_cast<DWORD>(total);
    if (!buffer || size < total) return sp::failWith(ERROR_INSUFFICIENT_BUFFER);
    std::memset(buffer, 0, total);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
    char* at = reinterpret_cast<char*>(buffer) + sizeof(PRINTER_INFO_2A);
    LPSTR pointers[std::size(texts)];
    for (size_t i = 0; i < std::size(texts); ++i) {
      std::memcpy(at, texts[i].c_str(), texts[i].size() + 1);
      pointers[i] = at;
      at += texts[i].size() + 1;
    }
    info->pServerName = w.pServerName ? pointers[0] : nullptr;
    info->pPrinterName = pointers[1];
    info->pShareName = pointers[2];
    info->pPortName = pointers[3];
    info->pDriverName = pointers[4];
    info->pComment = pointers[5];
    info->pLocation = pointers[6];
    info->pSepFile = pointers[7];
    info->pPrintProcessor = pointers[8];
    info->pDatatype = pointers[9];
    info->pParameters = pointers[10];
    info->Attributes = w.Attributes;
    info->Priority = w.Priority;
    info->DefaultPriority = w.DefaultPriority;
    info->StartTime = w.StartTime;
    info->UntilTime = w.UntilTime;
    info->Status = w.Status;
    info->cJobs = w.cJobs;
    info->AveragePPM = w.AveragePPM;
    return TRUE;
  });
}

BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  return sp::guarded([&]() -> BOOL {
    if (level != 2) return sp::failWith(ERROR_INVALID_LEVEL);
    if (!info) return sp::failWith(ERROR_INVALID_PARAMETER);
    const auto& a = *reinterpret_cast<const PRINTER_INFO_2A*>(info);
    std::u16string name, port, share;
    PRINTER_INFO_2W w{};
    if (a.pPrinterName) w.pPrinterName = (name = sp::boundedWide(a.pPrinterName)).data();
    if (a.pPortName) w.pPortName = (port = sp::boundedWide(a.pPortName)).data();
    if (a.pShareName) w.pShareName = (share = sp::boundedWide(a.pShareName)).data();
    w.pSecurityDescriptor = a.pSecurityDescriptor;
    w.Attributes = a.Attributes;
    return SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&w), command);
  });
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD chars) {
  return sp::guarded([&]() -> BOOL {
    if (!chars) return sp::failWith(ERROR_INVALID_PARAMETER);
    WCHAR wide[sp::kMaxNameChars + 1] = {};
    DWORD wideChars = sp::kMaxNameChars + 1;
    if (!GetDefaultPrinterW(wide, &wideChars)) return FALSE;
    const std::string name = sp::ansiOf(wide);
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *chars < needed) {
      *chars = needed;
      return sp::failWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), needed);
    *chars = needed;
    return TRUE;
  });
}

BOOL SetDefaultPrinterA(LPCSTR printerName) {
  return sp::guarded([&]() -> BOOL {
    if (!printerName) return SetDefaultPrinterW(nullptr);
    const std::u16string name = sp::boundedWide(printerName);
    return SetDefaultPrinterW(name.c_str());
  });
}
