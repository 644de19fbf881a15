#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <memory>

#include "output_file.h"

namespace qv::qvprint {
namespace {

struct PngWrite {
  std::vector<uint8_t> bytes;
  std::string error;
};

void onError(png_structp png, png_const_charp message) {
  auto* w = static_cast<PngWrite*>(png_get_error_ptr(png));
  if (w->error.empty()) w->error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, size_t count) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  w->bytes.insert(w->bytes.end(), data, data + count);
}

void flushNothing(png_structp) {}

struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool encode(PngStructs& s, PngWrite& w, const RgbImage& image) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &w, &appendBytes, &flushNothing);
  png_set_IHDR(s.png, s.info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(s.png, const_cast<png_bytep>(image.row(y)));
  png_write_end(s.png, nullptr);
  return true;
}

}  // namespace

Expected<std::vector<uint8_t>> encodePng(const RgbImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.width} * image.height * 3)
    return Error{"cannot encode an empty or inconsistent picture as PNG"};
  auto w = std::make_unique<PngWrite>();
  PngStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.get(), &onError, &onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Error{"out of memory encoding PNG"};
  if (!encode(s, *w, image)) return Error{"PNG encoding failed: " + w->error};
  return std::move(w->bytes);
}

Status writePngFile(const RgbImage& image, const std::string& path) {
  Expected<std::vector<uint8_t>> bytes = encodePng(image);
  if (!bytes) return Error{path + ": " + bytes.error()};
  Expected<std::unique_ptr<OutputFile>> out = OutputFile::create(path);
  if (!out) return Error{out.error()};
  (*out)->write(bytes->data(), bytes->size());
  return (*out)->commit();
}

}  // namespace qv::qvprint
