// PPM images, binary (P6) and plain (P3).
//
//   "P6" | whitespace | width | ws | height | ws | maxval | one ws byte | raster
//   "P3" | whitespace | width | ws | height | ws | maxval | ws | samples as decimal text
//
// Comments run from '#' to the end of the line between header fields. maxval
// is 1..65535; above 255 a binary sample is two bytes, most significant first.
// Samples are scaled to 0..255.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "image_reader.h"

namespace qv::qvprint {
namespace {

constexpr uint32_t kMaxPpmMaxval = 65535;
// Digits read for one number; more cannot be a valid field.
constexpr int kMaxDigits = 10;

bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

class PpmParser {
 public:
  PpmParser(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  Expected<RgbImage> parse() {
    const bool plain = bytes_[1] == '3';
    pos_ = 2;
    if (pos_ < bytes_.size() && !isSpace(bytes_[pos_])) return fail("bad PPM header: no whitespace after the magic");
    auto width = field("width");
    if (!width) return Error{width.error()};
    auto height = field("height");
    if (!height) return Error{height.error()};
    auto maxval = field("maxval");
    if (!maxval) return Error{maxval.error()};
    if (*maxval == 0 || *maxval > kMaxPpmMaxval)
      return fail("bad PPM header: maxval " + std::to_string(*maxval) + " is not in 1.." +
                  std::to_string(kMaxPpmMaxval));
    if (Status s = checkImageSize(*width, *height, name_); !s) return Error{s.error()};

    RgbImage image;
    image.width = static_cast<uint32_t>(*width);
    image.height = static_cast<uint32_t>(*height);
    image.pixels.resize(size_t{image.width} * image.height * 3);
    Status s = plain ? readPlain(image, static_cast<uint32_t>(*maxval))
                     : readBinary(image, static_cast<uint32_t>(*maxval));
    if (!s) return Error{s.error()};
    return image;
  }

 private:
  Error fail(const std::string& what) const { return Error{name_ + ": " + what}; }

  void skipSpaceAndComments() {
    while (pos_ < bytes_.size()) {
      if (isSpace(bytes_[pos_])) {
        ++pos_;
      } else if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // A decimal number after whitespace and comments.
  Expected<uint64_t> number(const char* what) {
    skipSpaceAndComments();
    if (pos_ >= bytes_.size()) return fail(std::string("truncated PPM: file ends before the ") + what);
    if (!isDigit(bytes_[pos_])) return fail(std::string("bad PPM: ") + what + " is not a number");
    uint64_t v = 0;
    int digits = 0;
    while (pos_ < bytes_.size() && isDigit(bytes_[pos_])) {
      if (++digits > kMaxDigits) return fail(std::string("bad PPM: ") + what + " has too many digits");
      v = v * 10 + (bytes_[pos_++] - '0');
    }
    return v;
  }

  Expected<uint64_t> field(const char* what) {
    auto v = number(what);
    if (!v) return v;
    if (pos_ < bytes_.size() && !isSpace(bytes_[pos_]) && bytes_[pos_] != '#')
      return fail(std::string("bad PPM header: ") + what + " is not a number");
    return v;
  }

  static uint8_t scale(uint32_t v, uint32_t maxval) {
    return static_cast<uint8_t>((uint64_t{v} * 255 + maxval / 2) / maxval);
  }

  Status readBinary(RgbImage& image, uint32_t maxval) {
    if (pos_ >= bytes_.size()) return fail("truncated PPM: no pixel data");
    ++pos_;  // the single whitespace byte that ends the header
    const uint64_t sampleBytes = maxval > 255 ? 2 : 1;
    const uint64_t need = uint64_t{image.width} * image.height * 3 * sampleBytes;
    const uint64_t have = bytes_.size() - pos_;
    if (have < need)
      return fail("truncated PPM: " + std::to_string(have) + " bytes of pixel data, " + std::to_string(need) +
                  " expected for " + std::to_string(image.width) + "x" + std::to_string(image.height));
    const uint8_t* in = bytes_.data() + pos_;
    if (sampleBytes == 1 && maxval == 255) {
      std::copy_n(in, image.pixels.size(), image.pixels.begin());
      return {};
    }
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      uint32_t v = sampleBytes == 2 ? (uint32_t{in[2 * i]} << 8) | in[2 * i + 1] : in[i];
      if (v > maxval) return fail("bad PPM: sample " + std::to_string(v) + " exceeds maxval " + std::to_string(maxval));
      image.pixels[i] = scale(v, maxval);
    }
    return {};
  }

  Status readPlain(RgbImage& image, uint32_t maxval) {
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      auto v = number("pixel data");
      if (!v) return Error{v.error()};
      if (*v > maxval)
        return fail("bad PPM: sample " + std::to_string(*v) + " exceeds maxval " + std::to_string(maxval));
      image.pixels[i] = scale(static_cast<uint32_t>(*v), maxval);
    }
    return {};
  }

  std::span<const uint8_t> bytes_;
  const std::string& name_;
  size_t pos_ = 0;
};

}  // namespace

Expected<RgbImage> readPpm(std::span<const uint8_t> bytes, const std::string& name) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '3'))
    return Error{name + ": not a PPM (P6/P3) image"};
  return PpmParser(bytes, name).parse();
}

}  // namespace qv::qvprint
