// The spooler's printers and ports listed: the wide printers from the store,
// their ANSI forms converted from the wide ones, the ports in ANSI.
#include "platform/spooler.h"

#include <cstring>
#include <vector>

#include "platform/lasterror.h"
#include "machine/wide_text.h"
#include "platform/machine/wide.h"
#include "winspool/record_packer.h"
#include "winspool/spooler_handles.h"

namespace {

namespace sp = qv::platform::spooler;

constexpr const char* kPortMonitor = "Local Port";

std::string ansi(const std::u16string& s) { return qv::platform::ansi::narrow(s); }

bool checkOut(LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *needed = 0;
  *returned = 0;
  return true;
}

bool isLocalName(LPCSTR name) { return !name || !*name; }

}  // namespace

BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  if (!checkOut(needed, returned)) return FALSE;
  std::u16string wideName = qv::platform::ansi::widen(name ? name : "");
  DWORD wideNeeded = 0, count = 0;
  // Never empty: an empty buffer is no buffer, even for no printers.
  std::vector<uint8_t> records(1);
  while (!EnumPrintersW(flags, wideName.data(), level, records.data(), static_cast<DWORD>(records.size()),
                        &wideNeeded, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || wideNeeded <= records.size()) return FALSE;
    records.resize(wideNeeded);
  }
  sp::RecordPacker<char> p(sizeof(PRINTER_INFO_2A));
  const auto* wideInfo = reinterpret_cast<const PRINTER_INFO_2W*>(records.data());
  const auto text = [](LPCWSTR s) { return s ? ansi(std::u16string(s)) : std::string(); };
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2W& w = wideInfo[i];
    p.add({text(w.pServerName), text(w.pPrinterName), text(w.pShareName), text(w.pPortName), text(w.pDriverName),
           text(w.pComment), text(w.pLocation), text(w.pPrintProcessor), text(w.pDatatype)});
  }
  return p.pack(buffer, size, needed, returned, [&](size_t i, LPBYTE at, const std::vector<LPSTR>& s) {
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(at);
    info->pServerName = s[0][0] ? s[0] : nullptr;
    info->pPrinterName = s[1];
    info->pShareName = s[2];
    info->pPortName = s[3];
    info->pDriverName = s[4];
    info->pComment = s[5];
    info->pLocation = s[6];
    info->pPrintProcessor = s[7];
    info->pDatatype = s[8];
    info->Attributes = wideInfo[i].Attributes;
    info->Status = wideInfo[i].Status;
    info->Priority = wideInfo[i].Priority;
    info->DefaultPriority = wideInfo[i].DefaultPriority;
  });
}

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  if (!checkOut(needed, returned)) return FALSE;
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (name && *name) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::vector<sp::PrinterRow> stored;
  if (const DWORD r = sp::printerRows(stored); r != ERROR_SUCCESS) {
    SetLastError(r);
    return FALSE;
  }
  std::vector<const sp::PrinterRow*> rows;
  for (const sp::PrinterRow& s : stored) {
    const bool connection = !s.strings[0].empty();
    if (connection ? (flags & PRINTER_ENUM_CONNECTIONS) : (flags & PRINTER_ENUM_LOCAL)) rows.push_back(&s);
  }
  const std::u16string processor = u"WinPrint", datatype = u"RAW";
  size_t total = sizeof(PRINTER_INFO_2W) * rows.size();
  for (const sp::PrinterRow* r : rows) {
    for (const std::u16string& text : r->strings) total += 2 * (text.size() + 1);
    total += 2 * (processor.size() + 1 + datatype.size() + 1);
  }
  *needed = static_cast<DWORD>(total);
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(buffer, 0, total);
  char16_t* text = reinterpret_cast<char16_t*>(buffer + sizeof(PRINTER_INFO_2W) * rows.size());
  auto put = [&](const std::u16string& s) {
    std::memcpy(text, s.data(), 2 * s.size());
    LPWSTR at = text;
    text += s.size() + 1;
    return at;
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::u16string>& s = rows[i]->strings;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer + i * sizeof(PRINTER_INFO_2W));
    info->pServerName = put(s[0]);
    if (s[0].empty()) info->pServerName = nullptr;
    info->pPrinterName = put(s[1]);
    info->pShareName = put(s[2]);
    info->pPortName = put(s[3]);
    info->pDriverName = put(s[4]);
    info->pComment = put(s[5]);
    info->pLocation = put(s[6]);
    info->pPrintProcessor = put(processor);
    info->pDatatype = put(datatype);
    info->Attributes = rows[i]->attributes;
    info->Status = rows[i]->status;
    info->Priority = 1;
    info->DefaultPriority = 1;
  }
  *returned = static_cast<DWORD>(rows.size());
  return TRUE;
}

BOOL EnumPortsA(LPSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!checkOut(needed, returned)) return FALSE;
  if (!isLocalName(server)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (level != 1 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<std::u16string> stored;
  if (const DWORD r = sp::portNames(stored); r != ERROR_SUCCESS) {
    SetLastError(r);
    return FALSE;
  }
  std::vector<std::string> names;
  for (const std::u16string& n : stored) names.push_back(ansi(n));
  sp::RecordPacker<char> p(level == 1 ? sizeof(PORT_INFO_1A) : sizeof(PORT_INFO_2A));
  for (const std::string& n : names)
    p.add(level == 1 ? std::vector<std::string>{n} : std::vector<std::string>{n, kPortMonitor, ""});
  return p.pack(buffer, size, needed, returned, [level](size_t, LPBYTE at, const std::vector<LPSTR>& s) {
    if (level == 1) {
      reinterpret_cast<PORT_INFO_1A*>(at)->pName = s[0];
      return;
    }
    auto* info = reinterpret_cast<PORT_INFO_2A*>(at);
    info->pPortName = s[0];
    info->pMonitorName = s[1];
    info->pDescription = s[2];
    info->fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
  });
}
