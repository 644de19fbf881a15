// The one PNG writer of the tree: 8-bit RGB pictures, and the RGBA surfaces
// dialogs paint into, written with libpng's default compression and filters
// so that the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/expected.h"
#include "picture/rgb_image.h"

namespace qv::picture {

enum class PngColour : uint8_t { Rgb = 3, Rgba = 4 };  // bytes per pixel

// The PNG file's bytes for `height` rows of `width` pixels, rows top to
// bottom without padding. Refuses an empty picture and one whose pixel
// bytes are not exactly width * height * channels.
Expected<std::vector<uint8_t>> encodePng(uint32_t width, uint32_t height, PngColour colour,
                                         std::span<const uint8_t> pixels);
Expected<std::vector<uint8_t>> encodePng(const RgbImage& image);

// Written through a partial file beside `path` and renamed when complete,
// so a failed write never leaves a file that looks finished.
Status writePngFile(const RgbImage& image, const std::string& path);

}  // namespace qv::picture
