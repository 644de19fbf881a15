// Seeds of the SDDL fuzz target: descriptors the driver and its tests use,
// as UTF-16LE text, and one stored block.
#include <string_view>
#include <vector>

#include "advapi32/security_descriptor.h"
#include "seed_writer.h"

namespace {

std::vector<uint8_t> utf16(std::u16string_view s) {
  std::vector<uint8_t> out;
  for (char16_t c : s) out.insert(out.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("everyone_full", utf16(u"D:(A;OICI;GA;;;WD)"));
  seeds.write("users_set_value", utf16(u"D:P(A;OICI;GA;;;BA)(A;OICI;GA;;;SY)(A;OICI;0x2001b;;;BU)"));
  seeds.write("owner_group_deny", utf16(u"O:BAG:SYD:AI(D;NP;KW;;;S-1-5-21-0-0-0-1000)(A;IO;GRGW;;;S-1-5-32-545)"));
  seeds.write("pipe_rights", utf16(u"D:(A;;FRFW;;;AU)(A;;FA;;;BA)(A;;RCSDWDWO;;;CO)"));
  seeds.write("broken", utf16(u"D:(A;;GA;;;WD"));
  auto d = qv::platform::security::parseSddl(u"O:SYD:(A;CI;KR;;;WD)(D;;0x2;;;BU)", nullptr);
  seeds.write("stored_block", qv::platform::security::encode(*d));
  return seeds.finish();
}
