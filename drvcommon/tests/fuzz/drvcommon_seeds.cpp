// drvcommon_seeds FOLDER: valid packets and devmodes for the support
// library's fuzz target, each behind its reader-selecting byte.
#include <cstring>
#include <vector>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/private_devmode.h"
#include "seed_writer.h"

namespace {

using namespace qv::drv;

std::vector<uint8_t> packetSeed(std::vector<uint8_t> bytes) {
  bytes.insert(bytes.begin(), 0);
  return bytes;
}

std::vector<uint8_t> devmodeSeed(const PrivateDevmode& dm) {
  std::vector<uint8_t> out(1 + sizeof dm, 1);
  std::memcpy(out.data() + 1, &dm, sizeof dm);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  // Status reply: two 1-byte fields and a 4-byte one.
  w.write("status_reply", packetSeed({0xA5, 0x00, 0x14, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x03, 0x00, 0x11,
                                      0x01, 0x04, 0x01, 0x01, 0x01, 0x30, 0x04, 0x00, 0x04, 0x00, 0x00, 0x12, 0x34}));
  w.write("one_field", packetSeed({0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x05, 0x00, 0x03, 0x41, 0x42, 0x43}));
  w.write("send_file", packetSeed({0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00}));
  w.write("start_doc", packetSeed({0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01}));
  PrivateDevmode dm = privateDevmodeDefaults();
  w.write("devmode_defaults", devmodeSeed(dm));
  dm.dwVersion = 1;
  w.write("devmode_v1", devmodeSeed(dm));
  dm.dwVersion = 2;
  dm.dwPrintQuality = 7;
  w.write("devmode_bad_quality", devmodeSeed(dm));
  return w.finish();
}
