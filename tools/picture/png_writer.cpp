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

// libpng reports failure by longjmp; nothing here changes after the jump point.
bool encode(PngStructs& s, PngWrite& w, uint32_t width, uint32_t height, PngColour colour, const uint8_t* pixels) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  const size_t stride = size_t{width} * static_cast<size_t>(colour);
  png_set_write_fn(s.png, &w, &appendBytes, &flushNothing);
  png_set_IHDR(s.png, s.info, width, height, 8, colour == PngColour::Rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(s.png, pixels + y * stride);
  png_write_end(s.png, nullptr);
  return true;
}

}  // namespace

Expected<std::vector<uint8_t>> encodePng(uint32_t width, uint32_t height, PngColour colour,
                                         std::span<const uint8_t> pixels) {
  // In 64 bits: the product of a hostile width and height must not wrap.
  const uint64_t expected = uint64_t{width} * height * static_cast<uint64_t>(colour);
  if (width == 0 || height == 0 || pixels.size() != expected)
    return Error{"cannot encode an empty or inconsistent picture as PNG"};
  auto w = std::make_unique<PngWrite>();
  PngStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.get(), &onError, &onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return Error{"out of memory encoding PNG"};
  if (!encode(s, *w, width, height, colour, pixels.data())) return Error{"PNG encoding failed: " + w->error};
  return std::move(w->bytes);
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
