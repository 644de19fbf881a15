// The PNG reader on arbitrary bytes. Each whole chunk's checksum is made
// right before the reader sees it: a mutation would otherwise almost always
// end at the first checksum, and the decoder behind it would go untried.
#include <zlib.h>

#include <vector>

#include "fuzz/image_fuzz_support.h"

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kLengthBytes = 4, kTypeBytes = 4, kCrcBytes = 4;

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Chunk: length (4, big-endian, data only), type (4), data, CRC-32 of type and data (4).
void mendChunkChecksums(std::vector<uint8_t>& png) {
  size_t at = kSignatureBytes;
  while (png.size() - at >= kLengthBytes + kTypeBytes + kCrcBytes) {
    const uint64_t length = be32(png.data() + at);
    const uint64_t crcAt = uint64_t{at} + kLengthBytes + kTypeBytes + length;
    if (crcAt + kCrcBytes > png.size()) return;
    const uint8_t* typed = png.data() + at + kLengthBytes;
    const uLong crc = crc32(crc32(0, nullptr, 0), typed, static_cast<uInt>(kTypeBytes + length));
    for (size_t i = 0; i < kCrcBytes; ++i) png[crcAt + i] = static_cast<uint8_t>(crc >> (8 * (kCrcBytes - 1 - i)));
    at = static_cast<size_t>(crcAt + kCrcBytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  if (png.size() > kSignatureBytes) mendChunkChecksums(png);
  qv::qvprint::fuzz::readAllRows(png.data(), png.size(), &qv::qvprint::openPng);
  return 0;
}
