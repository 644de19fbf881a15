// The one PNG writer of the tree: 8-bit RGB pictures, the RGBA surfaces
// dialogs paint into, and every other layout of the format for the tests of
// the readers of outside pictures; written with libpng's default compression
// and filters so that the same pixels always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

// A layout as the format names it: colour type, bit depth (1, 2, 4, 8 or 16
// as the type allows), Adam7 interlacing, and transparency by tRNS: alphas
// of the palette's entries, or one key value every colour sample of a clear
// grey or RGB pixel holds.
struct PngLayout {
  enum class Type : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
  Type type = Type::Rgb;
  uint8_t depth = 8;
  bool interlaced = false;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> paletteAlpha;
  std::optional<uint16_t> key;
};

// As above with each pixel's samples one per byte up to 8 bits and two
// bytes, high first, at 16. Refuses what encodePng above refuses, and a
// layout the format does not have.
Expected<std::vector<uint8_t>> encodePng(uint32_t width, uint32_t height, const PngLayout& layout,
                                         std::span<const uint8_t> samples);

// Written through a partial file beside `path` and renamed when complete,
// so a failed write never leaves a file that looks finished.
Status writePngFile(const RgbImage& image, const std::string& path);

}  // namespace qv::picture
