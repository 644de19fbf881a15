// The local printers through the spooler's enumeration.
#include "printer_list.h"

#include <algorithm>

#include "platform/spooler.h"
#include "platform/machine/wide.h"

namespace qv::spooler {

std::vector<PrinterRow> localPrinters() {
  DWORD needed = 0, returned = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<uint8_t> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2W)));
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                     &returned))
    return {};
  std::vector<PrinterRow> rows;
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    auto text = [](LPCWSTR s) { return std::u16string(s ? s : u""); };
    rows.push_back({text(infos[i].pPrinterName), text(infos[i].pPortName), text(infos[i].pDriverName)});
  }
  return rows;
}

}  // namespace qv::spooler
