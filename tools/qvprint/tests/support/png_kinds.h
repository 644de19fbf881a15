// Test pictures in every PNG layout (grey, grey+alpha, palette, RGB, RGBA;
// 1 to 16 bits; transparency by alpha or by tRNS; Adam7 interlacing), made
// with the tree's PNG writer, each with the 8-bit RGB picture it must read as:
// transparency laid over white, worked out here independently of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/rgb_image.h"

namespace qv::qvprint::test {

struct PngKind {
  std::string name;
  std::vector<uint8_t> png;
  picture::RgbImage rgb;  // what the file must read as
};

// Every layout at the given size.
std::vector<PngKind> pngKinds(uint32_t width, uint32_t height);

}  // namespace qv::qvprint::test
