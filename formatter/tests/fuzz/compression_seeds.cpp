// Seeds of the compression fuzz target: swath data of the kinds the planner
// produces (blank, runs, repeats, noise) for the coders, and real codings of
// such data for the reconstructions. The header bytes are those the target
// reads: mode (| 4 for evened literals), group size, direction.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formatter/compression.h"
#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace qv::formatter;

// Kinds: 0 blank, 1 runs of a byte, 2 groups repeating the previous one
// with a few changes, 3 noise from a fixed generator.
Bytes swath(int kind, size_t n) {
  Bytes d(n);
  uint32_t state = 12345;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    const uint8_t noise = uint8_t(state >> 16);
    switch (kind) {
      case 0: d[i] = 0; break;
      case 1: d[i] = (i / 37) % 3 == 0 ? 0 : uint8_t(0x11 * ((i / 37) % 15)); break;
      case 2: d[i] = i >= 24 && noise % 8 ? d[i - 24] : noise; break;
      default: d[i] = noise; break;
    }
  }
  return d;
}

Bytes withHeader(uint8_t mode, uint8_t groupBytes, uint8_t direction, const Bytes& body) {
  Bytes out(3 + body.size());
  out[0] = mode;
  out[1] = groupBytes;
  out[2] = direction;
  std::copy(body.begin(), body.end(), out.begin() + 3);
  return out;
}

// The first n coded bytes; a seed swath that does not compress is a fault
// of this generator.
Bytes prefix(const Bytes& coded, uint32_t n) {
  if (n == 0) {
    std::fprintf(stderr, "seed swath did not compress\n");
    std::exit(1);
  }
  return Bytes(coded.begin(), coded.begin() + n);
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  for (int kind = 0; kind < 4; ++kind) {
    const std::string k = std::to_string(kind);
    // Group size byte b means 1 + b % 28 bytes: 24 and 8 here.
    seeds.write("bytes_" + k, withHeader(0, 23, 0, swath(kind, 24 * 20)));
    seeds.write("bytes_even_rtl_" + k, withHeader(4, 7, 1, swath(kind, 8 * 33)));
    seeds.write("words_" + k, withHeader(1, 0, kind & 1, swath(kind, kWordGroupBytes * 4)));
  }

  // Codings as they come off the wire, for the reconstructions: 24-byte
  // groups, 1 + 19 = 20 of them; and 3 word groups left to right.
  const Bytes blocks = swath(1, 24 * 20);
  const Bytes words = swath(1, kWordGroupBytes * 3);
  Bytes coded(2 * blocks.size());
  uint32_t n = compressByteGroups(coded, blocks, 24, 20, uint32_t(blocks.size()), kDirectionLeftToRight);
  seeds.write("expand_bytes", withHeader(2, 24, 19, prefix(coded, n)));
  n = compressByteGroupsEven(coded, blocks, 24, 20, uint32_t(blocks.size()), kDirectionLeftToRight);
  seeds.write("expand_bytes_even", withHeader(6, 24, 19, prefix(coded, n)));
  n = compressWordGroups(coded, words, uint16_t(words.size()), kDirectionLeftToRight);
  seeds.write("expand_words", withHeader(3, 0, 3 << 5, prefix(coded, n)));
  return seeds.finish();
}
