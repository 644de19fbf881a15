#include "page_canvas.h"

#include <algorithm>
#include <cassert>

namespace qv::qvprint {
namespace {

constexpr uint8_t kPaperWhite = 0xFF;

// Fixed point: a weight of 1 is 2^16. Across, 8-bit samples times weights
// summing to 2^16 keep 8 fraction bits (at most 255 * 2^8, a uint16);
// down, those times weights summing to 2^16 stay below 2^32, and the
// result drops all 24 fraction bits, rounded. No clamp is needed: every
// sum is a weighted mean of samples no larger than 255.
constexpr uint32_t kWeightBits = 16;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
constexpr uint32_t kAcrossShift = 8;
constexpr uint32_t kDownShift = kWeightBits + kWeightBits - kAcrossShift;

uint32_t roundedRatio(uint64_t a, uint64_t b, uint64_t c) {  // round(a * b / c), at least 1
  return static_cast<uint32_t>(std::max<uint64_t>(1, (a * b + c / 2) / c));
}

}  // namespace

PageCanvas::PageCanvas(ImageSource& source, uint32_t areaWidth, uint32_t areaHeight)
    : source_(source), areaWidth_(areaWidth), areaHeight_(areaHeight) {
  place(source.width(), source.height());
}

PageCanvas::PageCanvas(const RgbImage& image, uint32_t areaWidth, uint32_t areaHeight)
    : ownSource_(imageSourceOf(image)), source_(*ownSource_), areaWidth_(areaWidth), areaHeight_(areaHeight) {
  place(image.width, image.height);
}

void PageCanvas::place(uint32_t imageWidth, uint32_t imageHeight) {
  // Fit the side that limits: compare w/h with W/H without division.
  if (uint64_t{areaWidth_} * imageHeight <= uint64_t{areaHeight_} * imageWidth) {
    scaledWidth_ = areaWidth_;
    scaledHeight_ = std::min(areaHeight_, roundedRatio(imageHeight, areaWidth_, imageWidth));
  } else {
    scaledHeight_ = areaHeight_;
    scaledWidth_ = std::min(areaWidth_, roundedRatio(imageWidth, areaHeight_, imageHeight));
  }
  left_ = (areaWidth_ - scaledWidth_) / 2;
  top_ = (areaHeight_ - scaledHeight_) / 2;
  columns_ = taps(imageWidth, scaledWidth_);
  rows_ = taps(imageHeight, scaledHeight_);
  raw_.resize(size_t{imageWidth} * 3);
  accumulator_.resize(size_t{scaledWidth_} * 3);
}

// Destination pixel i covers [i * S, (i + 1) * S) and source pixel j covers
// [j * D, (j + 1) * D) on a common axis of S * D units; the overlaps, divided
// by S, are the weights. Each is rounded down to the fixed-point grid and
// what rounding lost goes to the largest, so they sum to exactly one.
PageCanvas::Taps PageCanvas::taps(uint32_t sourceSize, uint32_t destSize) {
  Taps t;
  t.first.resize(destSize);
  t.start.resize(size_t{destSize} + 1);
  const uint64_t s = sourceSize, d = destSize;
  for (uint64_t i = 0; i < d; ++i) {
    const uint64_t lo = i * s, hi = (i + 1) * s;
    t.first[i] = static_cast<uint32_t>(lo / d);
    t.start[i] = static_cast<uint32_t>(t.weights.size());
    uint32_t sum = 0;
    size_t largest = t.weights.size();
    for (uint64_t j = t.first[i]; j < s && j * d < hi; ++j) {
      const uint64_t overlap = std::min(hi, (j + 1) * d) - std::max(lo, j * d);
      const auto w = static_cast<uint32_t>((overlap << kWeightBits) / s);
      if (t.weights.size() == largest || w > t.weights[largest]) largest = t.weights.size();
      t.weights.push_back(w);
      sum += w;
    }
    t.weights[largest] += kWeightOne - sum;
  }
  t.start[destSize] = static_cast<uint32_t>(t.weights.size());
  return t;
}

Status PageCanvas::scaledSourceRow(uint32_t sourceRow, const uint16_t*& values) {
  for (const ScaledRow& r : cache_)
    if (r.index == sourceRow) {
      values = r.values.data();
      return {};
    }
  if (sourceRow < nextSourceRow_) {
    if (Status s = source_.rewind(); !s) return s;
    nextSourceRow_ = 0;
    for (ScaledRow& r : cache_) spare_.push_back(std::move(r.values));
    cache_.clear();
  }
  // Rows nobody needs are read past.
  for (; nextSourceRow_ <= sourceRow; ++nextSourceRow_)
    if (Status s = source_.readRow(raw_.data()); !s) return s;

  std::vector<uint16_t> out;
  if (!spare_.empty()) {
    out = std::move(spare_.back());
    spare_.pop_back();
  }
  out.resize(size_t{scaledWidth_} * 3);
  constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
  for (uint32_t x = 0; x < scaledWidth_; ++x) {
    const uint8_t* p = raw_.data() + size_t{columns_.first[x]} * 3;
    const uint32_t* w = columns_.weights.data() + columns_.start[x];
    const uint32_t* wEnd = columns_.weights.data() + columns_.start[x + 1];
    uint32_t r = kHalf, g = kHalf, b = kHalf;
    for (; w != wEnd; ++w, p += 3) {
      r += *w * p[0];
      g += *w * p[1];
      b += *w * p[2];
    }
    out[3 * x] = static_cast<uint16_t>(r >> kAcrossShift);
    out[3 * x + 1] = static_cast<uint16_t>(g >> kAcrossShift);
    out[3 * x + 2] = static_cast<uint16_t>(b >> kAcrossShift);
  }
  cache_.push_back({sourceRow, std::move(out)});
  values = cache_.back().values.data();
  return {};
}

Status PageCanvas::render(uint32_t y, uint8_t* line) {
  std::fill_n(line, size_t{areaWidth_} * 3, kPaperWhite);
  if (y < top_ || y >= top_ + scaledHeight_) return {};
  const uint32_t row = y - top_;
  const uint32_t first = rows_.first[row];
  const uint32_t count = rows_.count(row);
  // Rows above this one's first source row are spent for good (unless the
  // caller goes back, which rewinds the source anyway).
  auto spent = std::remove_if(cache_.begin(), cache_.end(), [&](ScaledRow& r) {
    if (r.index >= first) return false;
    spare_.push_back(std::move(r.values));
    return true;
  });
  cache_.erase(spent, cache_.end());

  const uint32_t* weights = rows_.weights.data() + rows_.start[row];
  uint8_t* out = line + size_t{left_} * 3;
  const size_t n = accumulator_.size();
  if (count == 1) {
    const uint16_t* src = nullptr;
    if (Status s = scaledSourceRow(first, src); !s) return s;
    constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((src[i] + kHalf) >> kAcrossShift);
    return {};
  }
  std::fill(accumulator_.begin(), accumulator_.end(), 1u << (kDownShift - 1));
  for (uint32_t k = 0; k < count; ++k) {
    const uint16_t* src = nullptr;
    if (Status s = scaledSourceRow(first + k, src); !s) return s;
    const uint32_t w = weights[k];
    uint32_t* acc = accumulator_.data();
    for (size_t i = 0; i < n; ++i) acc[i] += w * src[i];
  }
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(accumulator_[i] >> kDownShift);
  return {};
}

void PageCanvas::renderRow(uint32_t y, uint8_t* line) {
  [[maybe_unused]] const Status s = render(y, line);
  assert(s && "a canvas over an image in memory cannot fail");
}

}  // namespace qv::qvprint
