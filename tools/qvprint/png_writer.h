// Writing 8-bit RGB pictures as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected.h"
#include "rgb_image.h"

namespace qv::qvprint {

// The PNG file's bytes.
Expected<std::vector<uint8_t>> encodePng(const RgbImage& image);
// Written through a partial file beside `path`, renamed when complete.
Status writePngFile(const RgbImage& image, const std::string& path);

}  // namespace qv::qvprint
