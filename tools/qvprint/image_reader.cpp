#include "image_reader.h"

#include <algorithm>
#include <cstring>

namespace qv::qvprint {
namespace {

constexpr uint8_t kPngFirstByte = 0x89;

class MemorySource final : public ImageSource {
 public:
  explicit MemorySource(const RgbImage& image) : image_(image) {
    width_ = image.width;
    height_ = image.height;
  }
  Status readRow(uint8_t* rgb) override {
    if (next_ >= height_) return Error{"no rows left in the image"};
    std::memcpy(rgb, image_.row(next_++), size_t{width_} * 3);
    return {};
  }
  Status rewind() override {
    next_ = 0;
    return {};
  }

 private:
  const RgbImage& image_;
  uint32_t next_ = 0;
};

Expected<RgbImage> readWhole(Expected<std::unique_ptr<ImageSource>> opened) {
  if (!opened) return Error{opened.error()};
  ImageSource& source = **opened;
  RgbImage image;
  image.width = source.width();
  image.height = source.height();
  image.pixels.resize(size_t{image.width} * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y)
    if (Status s = source.readRow(image.pixels.data() + size_t{y} * image.width * 3); !s) return Error{s.error()};
  return image;
}

}  // namespace

Status ImageSource::rewind() { return Error{"the image cannot be read again"}; }

std::unique_ptr<ImageSource> imageSourceOf(const RgbImage& image) { return std::make_unique<MemorySource>(image); }

Status checkImageSize(uint64_t width, uint64_t height, const std::string& name) {
  if (width == 0 || height == 0)
    return Error{name + ": image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")"};
  if (width > kMaxImageSide || height > kMaxImageSide)
    return Error{name + ": " + std::to_string(width) + "x" + std::to_string(height) + " image exceeds the " +
                 std::to_string(kMaxImageSide) + "-pixel side limit"};
  if (width * height > kMaxImagePixels)
    return Error{name + ": " + std::to_string(width) + "x" + std::to_string(height) + " image exceeds the " +
                 std::to_string(kMaxImagePixels) + "-pixel limit"};
  return {};
}

Expected<std::unique_ptr<ImageSource>> openImage(std::unique_ptr<ByteInput> input, const std::string& name) {
  // The first byte picks the reader; each checks the rest of its magic.
  const int first = input->peek();
  if (first == kPngFirstByte) return openPng(std::move(input), name);
  if (first == 'P') return openPpm(std::move(input), name);
  if (!input->failure().empty()) return Error{name + ": cannot read image: " + input->failure()};
  return Error{name + ": not a PNG or PPM (P6/P3) image"};
}

Expected<std::unique_ptr<ImageSource>> openImageFile(const std::string& path) {
  Expected<std::unique_ptr<ByteInput>> input = ByteInput::openFile(path);
  if (!input) return Error{input.error()};
  return openImage(std::move(*input), path);
}

Status checkImageFile(const std::string& path) {
  Expected<std::unique_ptr<ByteInput>> input = ByteInput::openFile(path);
  if (!input) return Error{input.error()};
  const bool png = (*input)->peek() == kPngFirstByte;
  if (Expected<std::unique_ptr<ImageSource>> source = openImage(std::move(*input), path); !source)
    return Error{source.error()};
  // A PPM's header already told whether its data is all there; a PNG's
  // chunks are walked to its end, so a cut file fails before any page.
  return png ? checkPngFileComplete(path) : Status{};
}

Expected<RgbImage> readImage(std::span<const uint8_t> bytes, const std::string& name) {
  return readWhole(openImage(ByteInput::fromMemory(bytes), name));
}

Expected<RgbImage> readImageFile(const std::string& path) { return readWhole(openImageFile(path)); }

Expected<RgbImage> readPpm(std::span<const uint8_t> bytes, const std::string& name) {
  return readWhole(openPpm(ByteInput::fromMemory(bytes), name));
}

Expected<RgbImage> readPng(std::span<const uint8_t> bytes, const std::string& name) {
  return readWhole(openPng(ByteInput::fromMemory(bytes), name));
}

}  // namespace qv::qvprint
