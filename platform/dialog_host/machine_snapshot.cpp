// The machine's spooler and one registry key as lines of text.
#include "dialog_host/machine_snapshot.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/registry.h"
#include "platform/spooler.h"

namespace qv::platform::dialogs {
namespace {

constexpr DWORD kMaxValueName = 16384;

std::string text(const char* s) { return s ? s : ""; }

// The spooler's rows of one level, sized by the first call.
template <class Enumerate>
std::vector<BYTE> enumerate(Enumerate call, DWORD* count) {
  DWORD needed = 0;
  *count = 0;
  call(nullptr, 0, &needed, count);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !call(buffer.data(), needed, &needed, count)) *count = 0;
  return buffer;
}

void spoolerLines(std::ostringstream& out) {
  DWORD ports = 0;
  const std::vector<BYTE> portRows = enumerate(
      [](LPBYTE b, DWORD size, LPDWORD needed, LPDWORD n) { return EnumPortsA(nullptr, 1, b, size, needed, n); },
      &ports);
  for (DWORD i = 0; i < ports; ++i)
    out << "port " << text(reinterpret_cast<const PORT_INFO_1A*>(portRows.data())[i].pName) << "\n";
  DWORD printers = 0;
  const std::vector<BYTE> printerRows = enumerate(
      [](LPBYTE b, DWORD size, LPDWORD needed, LPDWORD n) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, n);
      },
      &printers);
  for (DWORD i = 0; i < printers; ++i) {
    const auto& p = reinterpret_cast<const PRINTER_INFO_2A*>(printerRows.data())[i];
    char attributes[16];
    std::snprintf(attributes, sizeof attributes, "0x%X", static_cast<unsigned>(p.Attributes));
    out << "printer " << text(p.pPrinterName) << " port=" << text(p.pPortName) << " driver=" << text(p.pDriverName)
        << " share=" << text(p.pShareName) << " attributes=" << attributes << "\n";
  }
}

void valueLines(std::ostringstream& out, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    out << "no key " << path << "\n";
    return;
  }
  for (DWORD i = 0;; ++i) {
    std::vector<char> name(kMaxValueName);
    DWORD nameSize = kMaxValueName, type = 0, dataSize = 0;
    if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(dataSize + 1);
    nameSize = kMaxValueName;
    if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
    out << "value " << std::string(name.data(), nameSize) << " = ";
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      out << "\"" << std::string(reinterpret_cast<const char*>(data.data()), dataSize).c_str() << "\"";
    } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, data.data(), sizeof number);
      out << number;
    } else {
      for (DWORD b = 0; b < dataSize; ++b) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", data[b]);
        out << hex;
      }
    }
    out << "\n";
  }
  RegCloseKey(key);
}

}  // namespace

bool writeSnapshot(const std::string& folder, unsigned number, unsigned step, const std::string& hklmKey,
                   std::string* why) {
  std::ostringstream out;
  char line[32];
  std::snprintf(line, sizeof line, "after step-%03u\n", step);
  out << line;
  spoolerLines(out);
  if (!hklmKey.empty()) valueLines(out, hklmKey);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  char name[32];
  std::snprintf(name, sizeof name, "/snapshot-%03u.txt", number);
  // Written aside and renamed, as the steps are.
  const std::string path = folder + name;
  {
    std::ofstream f(path + ".part", std::ios::binary);
    f << out.str();
    if (!f) {
      *why = "snapshot: cannot write " + path;
      return false;
    }
  }
  std::filesystem::rename(path + ".part", path, ec);
  if (ec) *why = "snapshot: cannot write " + path + ": " + ec.message();
  return !ec;
}

}  // namespace qv::platform::dialogs
