#include "page_canvas.h"

#include <algorithm>
#include <cmath>

namespace qv::qvprint {
namespace {

constexpr uint8_t kPaperWhite = 0xFF;

uint32_t roundedRatio(uint64_t a, uint64_t b, uint64_t c) {  // round(a * b / c), at least 1
  return static_cast<uint32_t>(std::max<uint64_t>(1, (a * b + c / 2) / c));
}

}  // namespace

PageCanvas::PageCanvas(const RgbImage& image, uint32_t areaWidth, uint32_t areaHeight)
    : image_(image), areaWidth_(areaWidth), areaHeight_(areaHeight) {
  // Fit the side that limits: compare w/h with W/H without division.
  if (uint64_t{areaWidth} * image.height <= uint64_t{areaHeight} * image.width) {
    scaledWidth_ = areaWidth;
    scaledHeight_ = std::min(areaHeight, roundedRatio(image.height, areaWidth, image.width));
  } else {
    scaledHeight_ = areaHeight;
    scaledWidth_ = std::min(areaWidth, roundedRatio(image.width, areaHeight, image.height));
  }
  left_ = (areaWidth - scaledWidth_) / 2;
  top_ = (areaHeight - scaledHeight_) / 2;
  columns_ = taps(image.width, scaledWidth_);
  rows_ = taps(image.height, scaledHeight_);
  accumulator_.resize(size_t{scaledWidth_} * 3);
}

// Destination pixel i covers [i * S, (i + 1) * S) and source pixel j covers
// [j * D, (j + 1) * D) on a common axis of S * D units; the overlaps, divided
// by S, are the weights, and they sum to 1.
std::vector<PageCanvas::Tap> PageCanvas::taps(uint32_t sourceSize, uint32_t destSize) {
  std::vector<Tap> out(destSize);
  const uint64_t s = sourceSize, d = destSize;
  for (uint64_t i = 0; i < d; ++i) {
    const uint64_t lo = i * s, hi = (i + 1) * s;
    Tap& t = out[i];
    t.first = static_cast<uint32_t>(lo / d);
    for (uint64_t j = t.first; j < s && j * d < hi; ++j) {
      const uint64_t overlap = std::min(hi, (j + 1) * d) - std::max(lo, j * d);
      t.weights.push_back(static_cast<float>(static_cast<double>(overlap) / static_cast<double>(s)));
    }
  }
  return out;
}

const std::vector<float>& PageCanvas::scaledSourceRow(uint32_t sourceRow) {
  for (auto& [row, values] : cache_)
    if (row == sourceRow) return values;
  // Rows come in order: rows before the one asked for are no longer needed.
  while (!cache_.empty() && cache_.front().first < sourceRow) cache_.pop_front();
  std::vector<float> values(size_t{scaledWidth_} * 3);
  const uint8_t* src = image_.row(sourceRow);
  for (uint32_t x = 0; x < scaledWidth_; ++x) {
    const Tap& t = columns_[x];
    float r = 0, g = 0, b = 0;
    const uint8_t* p = src + size_t{t.first} * 3;
    for (float w : t.weights) {
      r += w * p[0];
      g += w * p[1];
      b += w * p[2];
      p += 3;
    }
    values[3 * x] = r;
    values[3 * x + 1] = g;
    values[3 * x + 2] = b;
  }
  cache_.emplace_back(sourceRow, std::move(values));
  return cache_.back().second;
}

void PageCanvas::renderRow(uint32_t y, uint8_t* line) {
  std::fill_n(line, size_t{areaWidth_} * 3, kPaperWhite);
  if (y < top_ || y >= top_ + scaledHeight_) return;
  const Tap& t = rows_[y - top_];
  std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
  for (size_t k = 0; k < t.weights.size(); ++k) {
    const std::vector<float>& src = scaledSourceRow(t.first + static_cast<uint32_t>(k));
    const float w = t.weights[k];
    for (size_t i = 0; i < accumulator_.size(); ++i) accumulator_[i] += w * src[i];
  }
  uint8_t* out = line + size_t{left_} * 3;
  for (size_t i = 0; i < accumulator_.size(); ++i)
    out[i] = static_cast<uint8_t>(std::clamp(std::lround(accumulator_[i]), 0L, 255L));
}

}  // namespace qv::qvprint
