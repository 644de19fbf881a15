// printer_stream_seeds FOLDER: host streams a monitor sends, with the first
// byte choosing the split and the fault between the halves.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "seed_writer.h"

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  using Bytes = std::vector<uint8_t>;
  const Bytes start{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  const Bytes report{0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
  const Bytes document{0x1B, 0x2A, 0x80, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  const Bytes jobEnd{0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  const Bytes attribute{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
  const Bytes ping{0xA5, 0x00, 0x08, 0x50, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A};
  auto join = [](uint8_t first, std::initializer_list<const Bytes*> parts) {
    Bytes out{first};
    for (const Bytes* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
  };
  w.write("job", join(20, {&start, &report, &document, &jobEnd, &ping}));
  w.write("attribute", join(3, {&attribute}));
  Bytes padded = join(2, {&start, &report});
  padded.insert(padded.end(), 64, 0x00);
  padded.insert(padded.end(), document.begin(), document.end() - 4);
  w.write("cut_document", padded);
  w.write("stray_start", Bytes{7, 0xA5, 0xFF, 0xFF, 0x00, 0xA5, 0x00, 0x01, 0xA5});
  // Two jobs for a printer without a back channel: each ends in the end
  // packet and an eject buffer (zeros, then the eject command), the second
  // cut inside its eject command.
  const Bytes endPacket{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
  const Bytes eject{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  Bytes ejected = join(0, {});
  for (int job = 0; job < 2; ++job) {
    ejected.insert(ejected.end(), document.begin(), document.end());
    ejected.insert(ejected.end(), endPacket.begin(), endPacket.end());
    ejected.insert(ejected.end(), 256, 0x00);
    ejected.insert(ejected.end(), eject.begin(), eject.end() - (job ? 3 : 0));
  }
  ejected[0] = static_cast<uint8_t>(ejected.size() / 2);
  w.write("eject_buffer", ejected);
  // A job cut at paper out, flushed by the host's zero blocks, then the
  // next one; the fault lands in the flush.
  Bytes flushed = join(0, {&start, &report});
  flushed.insert(flushed.end(), document.begin(), document.begin() + 8);
  flushed.insert(flushed.end(), 64 * 1024, 0x00);
  flushed.insert(flushed.end(), document.begin(), document.end());
  flushed[0] = 60;
  w.write("host_flush", flushed);
  return w.finish();
}
