#include "picture/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace qv::picture {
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

// A partial file of its own beside `path`, created afresh (never a file or
// link already there): "<path>.part-<pid>-<n>", the first n free.
int createPartial(const std::string& path, std::string& partial) {
  static std::atomic<uint32_t> next{0};
  for (int tries = 0; tries < 100; ++tries) {
    partial = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int channelsOf(PngLayout::Type type) {
  switch (type) {
    case PngLayout::Type::Grey: return 1;
    case PngLayout::Type::GreyAlpha: return 2;
    case PngLayout::Type::Palette: return 1;
    case PngLayout::Type::Rgb: return 3;
    case PngLayout::Type::Rgba: return 4;
  }
  return 0;
}

// libpng reports failure by longjmp; nothing here changes after the jump point.
bool encode(PngStructs& s, PngWrite& w, uint32_t width, uint32_t height, const PngLayout& l, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &w, &appendBytes, &flushNothing);
  png_set_IHDR(s.png, s.info, width, height, l.depth, static_cast<int>(l.type),
               l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (l.type == PngLayout::Type::Palette) {
    std::vector<png_color> palette;
    for (const auto& c : l.palette) palette.push_back({c[0], c[1], c[2]});
    png_set_PLTE(s.png, s.info, palette.data(), static_cast<int>(palette.size()));
    if (!l.paletteAlpha.empty())
      png_set_tRNS(s.png, s.info, l.paletteAlpha.data(), static_cast<int>(l.paletteAlpha.size()), nullptr);
  } else if (l.key) {
    png_color_16 key{};
    key.gray = key.red = key.green = key.blue = *l.key;
    png_set_tRNS(s.png, s.info, nullptr, 0, &key);
  }
  png_write_info(s.png, s.info);
  if (l.depth < 8) png_set_packing(s.png);  // one sample per byte in, packed in the file
  png_write_image(s.png, rows);
  png_write_end(s.png, nullptr);
  return true;
}

}  // namespace

Expected<std::vector<uint8_t>> encodePng(uint32_t width, uint32_t height, const PngLayout& layout,
                                         std::span<const uint8_t> samples) {
  const int channels = channelsOf(layout.type);
  if (channels == 0) return Error{"cannot encode PNG colour type " + std::to_string(static_cast<int>(layout.type))};
  // Divided rather than multiplied: a hostile width and height must not wrap.
  const uint64_t stride = uint64_t{width} * static_cast<uint64_t>(channels) * (layout.depth == 16 ? 2 : 1);
  if (width == 0 || height == 0 || samples.size() % height != 0 || samples.size() / height != stride)
    return Error{"cannot encode an empty or inconsistent picture as PNG"};
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(samples.data() + y * stride);
  auto w = std::make_unique<PngWrite>();
  PngStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.get(), &onError, &onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Error{"out of memory encoding PNG"};
  if (!encode(s, *w, width, height, layout, rows.data())) return Error{"PNG encoding failed: " + w->error};
  return std::move(w->bytes);
}

Expected<std::vector<uint8_t>> encodePng(uint32_t width, uint32_t height, PngColour colour,
                                         std::span<const uint8_t> pixels) {
  PngLayout layout;
  layout.type = colour == PngColour::Rgba ? PngLayout::Type::Rgba : PngLayout::Type::Rgb;
  return encodePng(width, height, layout, pixels);
}

Expected<std::vector<uint8_t>> encodePng(const RgbImage& image) {
  return encodePng(image.width, image.height, PngColour::Rgb, image.pixels);
}

Status writePngFile(const RgbImage& image, const std::string& path) {
  Expected<std::vector<uint8_t>> bytes = encodePng(image);
  if (!bytes) return Error{path + ": " + bytes.error()};
  std::string partial;
  const int fd = createPartial(path, partial);
  if (fd < 0) return Error{"cannot create " + partial + ": " + std::strerror(errno)};
  const bool written = writeAll(fd, *bytes);
  const bool closed = ::close(fd) == 0;
  std::error_code ec;
  if (written && closed) {
    std::filesystem::rename(partial, path, ec);
    if (!ec) return {};
  }
  std::filesystem::remove(partial, ec);
  return Error{"writing " + path + " failed"};
}

}  // namespace qv::picture
