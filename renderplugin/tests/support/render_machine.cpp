#include "support/render_machine.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace qv::render::testing {

void installColourData(const platform::ScopedMachine& machine, const std::string& prefix) {
  for (char region = '0'; region <= '3'; ++region) {
    const std::string file = "qv" + prefix + "clr" + region + ".dll";
    std::ifstream in(std::string(QV_DRIVER_DIR) + "/" + file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!bytes.empty()) machine.writeFile("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\" + file, bytes);
  }
}

unidrv::DeviceSetup letterDevice(const std::u16string& printer, SIZEL printable) {
  unidrv::DeviceSetup s;
  s.printer = printer;
  std::vector<uint8_t> dm(sizeof(DEVMODEW), 0);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmSize = sizeof(DEVMODEW);
  d->dmOrientation = 1;
  d->dmPrintQuality = 600;
  d->dmColor = 2;
  d->dmMediaType = 1;
  s.devmode = dm;
  s.dpi = 600;
  s.physical = {5100, 6600};
  s.offset = {75, 75};
  s.printable = printable;
  return s;
}

}  // namespace qv::render::testing
