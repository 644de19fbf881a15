// PPM images, binary (P6) and plain (P3), read row by row.
//
//   "P6" | whitespace | width | ws | height | ws | maxval | one ws byte | raster
//   "P3" | whitespace | width | ws | height | ws | maxval | ws | samples as decimal text
//
// Comments run from '#' to the end of the line between header fields and
// straight after a P6 maxval. maxval is 1..65535; above 255 a binary sample
// is two bytes, most significant first.
// Samples are scaled to 0..255 through a table made once per image.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "image_reader.h"

namespace qv::qvprint {
namespace {

constexpr uint32_t kMaxPpmMaxval = 65535;
constexpr uint32_t kPlainMaxval8 = 255;
// Digits read for one number; more cannot be a valid field.
constexpr int kMaxDigits = 10;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

class PpmReader final : public ImageSource {
 public:
  PpmReader(std::unique_ptr<ByteInput> input, const std::string& name) : in_(std::move(input)), name_(name) {}

  Status open() {
    const int p = in_->get(), kind = in_->get();
    if (p != 'P' || (kind != '6' && kind != '3')) return Error{name_ + ": not a PNG or PPM (P6/P3) image"};
    plain_ = kind == '3';
    if (const int c = in_->peek(); c >= 0 && !isSpace(c)) return fail("bad PPM header: no whitespace after the magic");
    auto width = field("width");
    if (!width) return Error{width.error()};
    auto height = field("height");
    if (!height) return Error{height.error()};
    auto maxval = field("maxval");
    if (!maxval) return Error{maxval.error()};
    if (*maxval == 0 || *maxval > kMaxPpmMaxval)
      return fail("bad PPM header: maxval " + std::to_string(*maxval) + " is not in 1.." +
                  std::to_string(kMaxPpmMaxval));
    if (Status s = checkImageSize(*width, *height, name_); !s) return s;
    width_ = static_cast<uint32_t>(*width);
    height_ = static_cast<uint32_t>(*height);
    maxval_ = static_cast<uint32_t>(*maxval);
    const uint64_t samples = uint64_t{width_} * height_ * 3;
    if (plain_) {
      // Every sample is at least a digit, and all but the last a separator.
      const uint64_t least = 2 * samples - 1;
      if (in_->remaining() < least)
        return fail("truncated PPM: " + std::to_string(in_->remaining()) + " bytes of pixel text, at least " +
                    std::to_string(least) + " needed for " + dims());
    } else {
      // One byte ends the header; a comment straight after the maxval runs
      // to its line's end, which is that byte, as netpbm reads it.
      int c = in_->get();
      if (c == '#')
        while ((c = in_->get()) >= 0 && c != '\n' && c != '\r') {
        }
      if (c < 0) return fail("truncated PPM: no pixel data");
      sampleBytes_ = maxval_ > kPlainMaxval8 ? 2 : 1;
      const uint64_t need = samples * sampleBytes_;
      if (in_->remaining() < need)
        return fail("truncated PPM: " + std::to_string(in_->remaining()) + " bytes of pixel data, " +
                    std::to_string(need) + " expected for " + dims());
      raw_.resize(size_t{width_} * 3 * sampleBytes_);
    }
    if (plain_ || maxval_ != kPlainMaxval8) {
      scale_.resize(size_t{maxval_} + 1);
      for (uint32_t v = 0; v <= maxval_; ++v)
        scale_[v] = static_cast<uint8_t>((uint64_t{v} * 255 + maxval_ / 2) / maxval_);
    }
    return {};
  }

  Status readRow(uint8_t* rgb) override {
    if (!failure_.empty()) return Error{failure_};
    if (row_ >= height_) return remember(fail("no rows left in the image"));
    Status s = plain_ ? readPlainRow(rgb) : readBinaryRow(rgb);
    if (!s) return remember(std::move(s));
    ++row_;
    return {};
  }

 private:
  Error fail(const std::string& what) const { return Error{name_ + ": " + what}; }
  std::string dims() const { return std::to_string(width_) + "x" + std::to_string(height_); }
  Status remember(Status s) {
    failure_ = s.error();
    return s;
  }

  void skipSpaceAndComments() {
    for (int c = in_->peek(); c >= 0; c = in_->peek()) {
      if (isSpace(c)) {
        in_->get();
      } else if (c == '#') {
        while ((c = in_->get()) >= 0 && c != '\n') {
        }
      } else {
        break;
      }
    }
  }

  // A decimal number after whitespace and comments.
  Expected<uint64_t> number(const char* what) {
    skipSpaceAndComments();
    const int first = in_->peek();
    if (first < 0) return fail(std::string("truncated PPM: file ends before the ") + what);
    if (!isDigit(first)) return fail(std::string("bad PPM: ") + what + " is not a number");
    uint64_t v = 0;
    int digits = 0;
    for (int c = first; isDigit(c); c = in_->peek()) {
      // Leading zeros add nothing to the value, however many there are.
      if ((v != 0 || c != '0') && ++digits > kMaxDigits)
        return fail(std::string("bad PPM: ") + what + " has too many digits");
      v = v * 10 + static_cast<uint64_t>(in_->get() - '0');
    }
    return v;
  }

  Expected<uint64_t> field(const char* what) {
    auto v = number(what);
    if (!v) return v;
    if (const int c = in_->peek(); c >= 0 && !isSpace(c) && c != '#')
      return fail(std::string("bad PPM header: ") + what + " is not a number");
    return v;
  }

  Error sampleTooBig(uint32_t v) const {
    return fail("bad PPM: sample " + std::to_string(v) + " exceeds maxval " + std::to_string(maxval_));
  }

  Status readBinaryRow(uint8_t* rgb) {
    const size_t samples = size_t{width_} * 3;
    uint8_t* target = sampleBytes_ == 1 && maxval_ == kPlainMaxval8 ? rgb : raw_.data();
    const size_t want = samples * sampleBytes_;
    if (in_->read(target, want) != want) {
      if (!in_->failure().empty()) return fail(in_->failure());
      return fail("truncated PPM: file ends in row " + std::to_string(row_) + " of " + dims());
    }
    if (target == rgb) return {};
    if (sampleBytes_ == 1) {
      for (size_t i = 0; i < samples; ++i) {
        if (raw_[i] > maxval_) return sampleTooBig(raw_[i]);
        rgb[i] = scale_[raw_[i]];
      }
      return {};
    }
    for (size_t i = 0; i < samples; ++i) {
      const uint32_t v = (uint32_t{raw_[2 * i]} << 8) | raw_[2 * i + 1];
      if (v > maxval_) return sampleTooBig(v);
      rgb[i] = scale_[v];
    }
    return {};
  }

  Status readPlainRow(uint8_t* rgb) {
    const size_t samples = size_t{width_} * 3;
    for (size_t i = 0; i < samples; ++i) {
      auto v = number("pixel data");
      if (!v) return Error{v.error()};
      if (*v > maxval_) return sampleTooBig(static_cast<uint32_t>(std::min<uint64_t>(*v, UINT32_MAX)));
      rgb[i] = scale_[*v];
    }
    return {};
  }

  std::unique_ptr<ByteInput> in_;
  std::string name_;
  bool plain_ = false;
  uint32_t maxval_ = 0;
  uint32_t sampleBytes_ = 1;
  uint32_t row_ = 0;
  std::vector<uint8_t> raw_;    // one binary row as read
  std::vector<uint8_t> scale_;  // sample -> 0..255, unless maxval is 255 in P6
  std::string failure_;
};

}  // namespace

Expected<std::unique_ptr<ImageSource>> openPpm(std::unique_ptr<ByteInput> input, const std::string& name) {
  auto reader = std::make_unique<PpmReader>(std::move(input), name);
  if (Status s = reader->open(); !s) return Error{s.error()};
  return std::unique_ptr<ImageSource>(std::move(reader));
}

}  // namespace qv::qvprint
