// PNG images through libpng: any colour type and depth becomes 8-bit RGB;
// transparency is laid over white paper.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>

#include "image_reader.h"

namespace qv::qvprint {
namespace {

// Everything the reader changes after setjmp lives here, behind a pointer
// that is set before it, so nothing is indeterminate after a longjmp.
struct PngRead {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  std::string error;  // a complete message when `named`, else one to prefix with the name
  bool named = false;
  RgbImage image;
  bool hasAlpha = false;
  std::vector<uint8_t> rgba;  // only for images with transparency
  std::vector<png_bytep> rows;
};

void onError(png_structp png, png_const_charp message) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
  if (r->error.empty()) r->error = std::string("bad PNG: ") + message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, size_t count) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (count > r->bytes.size() - r->pos) {
    r->error = "truncated PNG: file ends inside a chunk";
    png_longjmp(png, 1);
  }
  std::copy_n(r->bytes.data() + r->pos, count, out);
  r->pos += count;
}

// Alpha over white, rounded.
uint8_t overWhite(uint8_t v, uint8_t alpha) {
  return static_cast<uint8_t>((uint32_t{v} * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Returns false with r.error set on failure. Objects with destructors are
// all owned outside this function, so longjmp skips none.
bool decode(PngStructs& s, PngRead& r, const std::string& name) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &r, &readBytes);
  png_read_info(s.png, s.info);  // up to the first image data; no pixel memory yet
  const png_uint_32 width = png_get_image_width(s.png, s.info);
  const png_uint_32 height = png_get_image_height(s.png, s.info);
  if (Status st = checkImageSize(width, height, name); !st) {
    r.error = st.error();
    r.named = true;
    return false;
  }
  // Any depth and colour type to 8-bit RGB, with alpha only when the file
  // has transparency (then laid over white afterwards).
  r.hasAlpha = (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
               png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  png_set_expand(s.png);
  png_set_strip_16(s.png);
  png_set_gray_to_rgb(s.png);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const size_t channels = r.hasAlpha ? 4 : 3;
  if (png_get_rowbytes(s.png, s.info) != size_t{width} * channels) {
    r.error = "bad PNG: unsupported pixel layout";
    return false;
  }
  std::vector<uint8_t>& target = r.hasAlpha ? r.rgba : r.image.pixels;
  target.resize(size_t{width} * height * channels);
  r.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = target.data() + size_t{y} * width * channels;
  png_read_image(s.png, r.rows.data());
  png_read_end(s.png, nullptr);
  r.image.width = width;
  r.image.height = height;
  return true;
}

}  // namespace

Expected<RgbImage> readPng(std::span<const uint8_t> bytes, const std::string& name) {
  auto r = std::make_unique<PngRead>();
  r->bytes = bytes;
  PngStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), &onError, &onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Error{name + ": out of memory reading PNG"};
  if (!decode(s, *r, name)) {
    if (r->named) return Error{r->error};
    return Error{name + ": " + (r->error.empty() ? std::string("bad PNG") : r->error)};
  }
  RgbImage& image = r->image;
  if (r->hasAlpha) {
    const size_t pixels = size_t{image.width} * image.height;
    image.pixels.resize(pixels * 3);
    const uint8_t* in = r->rgba.data();
    uint8_t* out = image.pixels.data();
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
      out[0] = overWhite(in[0], in[3]);
      out[1] = overWhite(in[1], in[3]);
      out[2] = overWhite(in[2], in[3]);
    }
  }
  return std::move(image);
}

}  // namespace qv::qvprint
