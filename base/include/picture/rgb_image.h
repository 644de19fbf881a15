// An image read from a file: 8-bit R, G, B per pixel, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::picture {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes

  const uint8_t* row(uint32_t y) const { return pixels.data() + size_t{y} * width * 3; }
};

}  // namespace qv::picture
