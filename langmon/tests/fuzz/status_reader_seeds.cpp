// Seeds of the status reader fuzz target: read sizes, then the printer's
// bytes: a status, a reply in two continued pieces, noise before a start
// byte, and a piece longer than the reader's 64 bytes.
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes status() {
  Bytes p(24, 0);
  p[0] = 0xA5, p[2] = 21, p[4] = 0xF0, p[5] = 0x73, p[6] = 0x01, p[22] = 0x80, p[23] = 0x01;
  return p;
}

Bytes seed(Bytes sizes, std::initializer_list<Bytes> parts) {
  for (const Bytes& p : parts) sizes.insert(sizes.end(), p.begin(), p.end());
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  const Bytes first = {0xA5, 0x00, 0x04, 0x70, 0xE0, 0x01, 0x02};
  const Bytes second = {0xA5, 0x00, 0x04, 0x50, 0xE0, 0x03, 0x04};
  Bytes longPiece = {0xA5, 0x00, 0x61, 0x00, 0x02};
  longPiece.resize(100, 0x11);
  seeds.write("status_whole_reads", seed({15, 15, 15, 15}, {status()}));
  seeds.write("continued_reply_bytewise", seed({0, 0, 0, 0}, {first, second}));
  seeds.write("noise_then_status", seed({2, 7, 3, 11}, {{0x00, 0x13, 0x42}, status()}));
  seeds.write("long_piece_then_status", seed({5, 15, 1, 9}, {longPiece, status()}));
  seeds.write("length_past_any_buffer", seed({15, 15, 15, 15}, {{0xA5, 0xFF, 0xFF, 0x00, 0x05}, status()}));
  return seeds.finish();
}
