// The local printers through the spooler's enumeration.
#include "printer_list.h"

#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"

namespace qv::spooler {

std::vector<PrinterRow> localPrinters() {
  DWORD returned = 0;
  std::vector<uint8_t> buffer;
  if (!platform::readLocalPrinters(buffer, &returned)) return {};
  std::vector<PrinterRow> rows;
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    auto text = [](LPCWSTR s) { return std::u16string(s ? s : u""); };
    rows.push_back({text(infos[i].pPrinterName), text(infos[i].pPortName), text(infos[i].pDriverName)});
  }
  return rows;
}

}  // namespace qv::spooler
