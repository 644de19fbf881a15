// Reading the pages to print: PNG and PPM (P6, P3) images, recognised by
// their first bytes, whatever the file name says.
//
// Images are read row by row (ImageSource), so neither the file nor the
// image is ever held whole; the one exception is an interlaced PNG, whose
// rows libpng completes only on its last pass: it is decoded whole, within
// kMaxInterlacedImageBytes.
//
// Every size in a file is checked against the limits below, and against the
// bytes the file actually has where the format allows, before anything is
// allocated; every rejection names the file and the bad value.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "byte_input.h"
#include "expected.h"
#include "picture/rgb_image.h"

namespace qv::qvprint {

using picture::RgbImage;

// Largest width or height accepted.
inline constexpr uint32_t kMaxImageSide = 20000;
// Largest pixel count accepted.
inline constexpr uint64_t kMaxImagePixels = 50'000'000;
// Largest decoded interlaced PNG (RGB or RGBA bytes) held in memory.
inline constexpr uint64_t kMaxInterlacedImageBytes = 40ull * 1024 * 1024;

// An image delivered one row at a time, top to bottom, as 8-bit RGB with any
// transparency laid over white paper.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // The next row (width() * 3 bytes). After a failure, or past the last
  // row, every call fails.
  virtual Status readRow(uint8_t* rgb) = 0;
  // Back to the first row, where the source can; the file readers cannot.
  virtual Status rewind();

 protected:
  uint32_t width_ = 0, height_ = 0;
};

// An image already in memory, which must outlive the source.
std::unique_ptr<ImageSource> imageSourceOf(const RgbImage& image);

// Opens the image and reads its header; damage further in is found as the
// rows are read. `name` only labels the messages.
Expected<std::unique_ptr<ImageSource>> openImage(std::unique_ptr<ByteInput> input, const std::string& name);
Expected<std::unique_ptr<ImageSource>> openImageFile(const std::string& path);
// All that can be known wrong with an image file without decoding it: its
// header, and a PNG cut short. For checking every image before the first page.
Status checkImageFile(const std::string& path);
Expected<std::unique_ptr<ImageSource>> openPpm(std::unique_ptr<ByteInput> input, const std::string& name);
Expected<std::unique_ptr<ImageSource>> openPng(std::unique_ptr<ByteInput> input, const std::string& name);

// Whole images, for callers that want the pixels at hand.
Expected<RgbImage> readImage(std::span<const uint8_t> bytes, const std::string& name);
Expected<RgbImage> readImageFile(const std::string& path);
Expected<RgbImage> readPpm(std::span<const uint8_t> bytes, const std::string& name);
Expected<RgbImage> readPng(std::span<const uint8_t> bytes, const std::string& name);

// Walks a PNG file's chunks to IEND without decoding them: a file cut short
// is found before its rows are read.
Status checkPngFileComplete(const std::string& path);

// The check shared by both readers: "<name>: <w>x<h> image exceeds ...".
Status checkImageSize(uint64_t width, uint64_t height, const std::string& name);

}  // namespace qv::qvprint
