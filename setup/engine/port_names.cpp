// The local port list the printer pages offer.
#include <cstring>
#include <vector>

#include "engine/my_printer.h"
#include "platform/spooler.h"
#include "text_util.h"

namespace text = qv::setup::text;

bool EnumPortNames(char* out, int* count) {
  if (!out || !count) return false;
  *count = 0;
  DWORD needed = 0, returned = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed, 0);
  if (!EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &returned)) return false;
  const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
  size_t used = 0;
  for (DWORD i = 0; i < returned; ++i) {
    const char* name = ports[i].pName;
    if (!name || !*name || text::toUpper(name).find("COM") != std::string::npos) continue;
    const size_t length = std::strlen(name);
    // The name, its NUL and the list's closing empty name.
    if (used + length + 2 > kPrinterListBytes) break;
    std::memcpy(out + used, name, length + 1);
    used += length + 1;
    ++*count;
  }
  return true;
}
