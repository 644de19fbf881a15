// Writes a decoded page as a PNG, drawn by the page renderer.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "decode/decoder.h"
#include "decode/page_render.h"

namespace qv::decode {
namespace {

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
  const Picture pic = renderPage(page, ownFrame(page));

  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return setError("cannot create " + path);
  if (!writeRgb(f.get(), pic.rgb.data(), pic.width, pic.height)) return setError("writing " + path + " failed");
  if (std::fflush(f.get()) != 0) return setError("writing " + path + " failed");
  return true;
}

}  // namespace qv::decode
