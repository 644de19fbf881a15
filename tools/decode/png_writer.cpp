// Renders a decoded page as a PNG: white paper, each ink's dots in its colour,
// overlapping inks multiplied as inks on paper do.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "decode/decoder.h"

namespace qv::decode {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Ink colours in the order of Ink.
constexpr Rgb kInkColours[kInkCount] = {
    {0, 174, 239}, {236, 0, 140}, {255, 236, 0}, {20, 20, 20}, {128, 214, 247}, {245, 128, 197}};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// libpng reports failure by longjmp; nothing here changes after the jump point.
bool writeRgb(FILE* f, const uint8_t* rgb, const uint32_t width, const uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgb + size_t{y} * width * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePagePng(const DecodedPage& page, const std::string& path, std::string* error) {
  auto setError = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  uint32_t width = 1, height = 1;
  for (const DotPlane& p : page.planes) {
    width = std::max(width, p.columns());
    height = std::max(height, p.rows());
  }
  std::vector<uint8_t> rgb(size_t{width} * height * 3, 255);
  for (size_t ink = 0; ink < kInkCount; ++ink) {
    const DotPlane& p = page.planes[ink];
    if (p.count() == 0) continue;
    const Rgb c = kInkColours[ink];
    for (uint32_t y = 0; y < p.rows(); ++y)
      for (uint32_t x = 0; x < p.columns(); ++x) {
        if (!p.test(y, x)) continue;
        uint8_t* px = &rgb[(size_t{y} * width + x) * 3];
        px[0] = static_cast<uint8_t>(px[0] * c.r / 255);
        px[1] = static_cast<uint8_t>(px[1] * c.g / 255);
        px[2] = static_cast<uint8_t>(px[2] * c.b / 255);
      }
  }

  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return setError("cannot create " + path);
  if (!writeRgb(f.get(), rgb.data(), width, height)) return setError("writing " + path + " failed");
  if (std::fflush(f.get()) != 0) return setError("writing " + path + " failed");
  return true;
}

}  // namespace qv::decode
