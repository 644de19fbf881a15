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

}  // namespace qv::render::testing
