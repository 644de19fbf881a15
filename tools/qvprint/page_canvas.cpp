#include "page_canvas.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor
#include <immintrin.h>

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
// The pair kernel reads a destination's taps as one 16-byte load from its
// first source pixel, which may reach past the guard pixels.
constexpr size_t kLoadSlack = 16;

bool hasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// A row of one tap down: each value rounded to its byte.
void downOne(const uint16_t* a, uint8_t* out, size_t n, bool fast) {
  constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
  size_t i = 0;
  if (fast) {
    // At most 255 * 2^8 + 2^7: the sum stays within 16 bits.
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(kHalf));
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 8));
      const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(x, half), kAcrossShift),
                                             _mm_srli_epi16(_mm_add_epi16(y, half), kAcrossShift));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] + kHalf) >> kAcrossShift);
}

// downTwo's vector steps, sixteen values a step; returns the values done.
// The halves of a 256-bit vector unpack and pack apart, so the eight bytes
// each half makes are brought together at the end.
[[gnu::target("avx2")]] size_t downTwoAvx2(const uint16_t* a, const uint16_t* b, uint32_t wa, uint32_t wb,
                                           uint8_t* out, size_t n) {
  constexpr uint32_t kHalfDown = 1u << (kDownShift - 1);
  const __m256i va = _mm256_set1_epi16(static_cast<int16_t>(wa)), vb = _mm256_set1_epi16(static_cast<int16_t>(wb));
  const __m256i half = _mm256_set1_epi32(static_cast<int32_t>(kHalfDown));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i xl = _mm256_mullo_epi16(x, va), xh = _mm256_mulhi_epu16(x, va);
    const __m256i yl = _mm256_mullo_epi16(y, vb), yh = _mm256_mulhi_epu16(y, vb);
    const __m256i low =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(xl, xh), _mm256_unpacklo_epi16(yl, yh)), half);
    const __m256i high =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(xl, xh), _mm256_unpackhi_epi16(yl, yh)), half);
    const __m256i words = _mm256_packs_epi32(_mm256_srli_epi32(low, kDownShift), _mm256_srli_epi32(high, kDownShift));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}

// A row of two taps down, weights wa and wb (summing to one).
void downTwo(const uint16_t* a, const uint16_t* b, uint32_t wa, uint32_t wb, uint8_t* out, size_t n, bool fast) {
  constexpr uint32_t kHalfDown = 1u << (kDownShift - 1);
  size_t i = 0;
  if (fast && wa < kWeightOne && wb < kWeightOne) {
    if (hasAvx2()) i = downTwoAvx2(a, b, wa, wb, out, n);
    // 16 x 16-bit products whole from their low and high halves; the sum
    // is below 2^32, as in the plain form.
    const __m128i va = _mm_set1_epi16(static_cast<int16_t>(wa)), vb = _mm_set1_epi16(static_cast<int16_t>(wb));
    const __m128i half = _mm_set1_epi32(static_cast<int32_t>(kHalfDown));
    for (; i + 8 <= n; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i xl = _mm_mullo_epi16(x, va), xh = _mm_mulhi_epu16(x, va);
      const __m128i yl = _mm_mullo_epi16(y, vb), yh = _mm_mulhi_epu16(y, vb);
      const __m128i low = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(xl, xh), _mm_unpacklo_epi16(yl, yh)), half);
      const __m128i high = _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(xl, xh), _mm_unpackhi_epi16(yl, yh)), half);
      const __m128i words = _mm_packs_epi32(_mm_srli_epi32(low, kDownShift), _mm_srli_epi32(high, kDownShift));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((kHalfDown + wa * a[i] + wb * b[i]) >> kDownShift);
}

uint32_t roundedRatio(uint64_t a, uint64_t b, uint64_t c) {  // round(a * b / c), at least 1
  return static_cast<uint32_t>(std::max<uint64_t>(1, (a * b + c / 2) / c));
}

// One destination pixel from its first source pixel and its taps' weights,
// 8 fraction bits kept.
inline void blendTaps(const uint8_t* p, const uint32_t* w, uint32_t taps, uint16_t* out) {
  constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
  uint32_t r = kHalf, g = kHalf, b = kHalf;
  for (uint32_t k = 0; k < taps; ++k) {
    r += w[k] * p[3 * k];
    g += w[k] * p[3 * k + 1];
    b += w[k] * p[3 * k + 2];
  }
  out[0] = static_cast<uint16_t>(r >> kAcrossShift);
  out[1] = static_cast<uint16_t>(g >> kAcrossShift);
  out[2] = static_cast<uint16_t>(b >> kAcrossShift);
}

// Each 128-bit half holds one destination: its first source pixel's 16
// bytes, from which a byte shuffle takes tap k's red, green and blue into
// 32-bit lanes, and its Width weights, of which a lane permutation spreads
// tap k's over those lanes. The sums are the taps' own, in 32 bits, so the
// bytes are the plain kernel's.
template <uint32_t Width>
[[gnu::target("avx2")]] void acrossPairs(const uint8_t* source, const uint32_t* first, const uint32_t* weights,
                                         uint32_t destWidth, uint16_t* out) {
  static_assert(Width >= 2 && Width <= 4, "a pair's weights fill at most one vector");
  constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
  constexpr char kNone = -128;  // a shuffle index that yields 0
  __m256i pick[Width], spread[Width];
  for (uint32_t k = 0; k < Width; ++k) {
    const char b = static_cast<char>(3 * k);
    const __m128i lane = _mm_setr_epi8(b, kNone, kNone, kNone, static_cast<char>(b + 1), kNone, kNone, kNone,
                                       static_cast<char>(b + 2), kNone, kNone, kNone, kNone, kNone, kNone, kNone);
    pick[k] = _mm256_broadcastsi128_si256(lane);
    const int a = static_cast<int>(k), c = static_cast<int>(Width + k);
    spread[k] = _mm256_setr_epi32(a, a, a, a, c, c, c, c);
  }
  const __m256i half = _mm256_set1_epi32(static_cast<int>(kHalf));
  uint32_t x = 0;
  // A pair's stores write one value past its second destination, and its
  // weight load reaches into the next pair's: both stay inside while a
  // destination follows the pair.
  for (; x + 2 < destWidth; x += 2, out += 6) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t{first[x]} * 3));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + size_t{first[x + 1]} * 3));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const uint32_t* w = weights + size_t{x} * Width;
    __m256i wv;
    if constexpr (Width == 2)
      wv = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
    else
      wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
    __m256i sum = half;
#pragma GCC unroll 4
    for (uint32_t k = 0; k < Width; ++k)
      sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_shuffle_epi8(bytes, pick[k]),
                                                     _mm256_permutevar8x32_epi32(wv, spread[k])));
    // At most 255 * 2^8 after the shift: the saturating pack is exact.
    const __m256i values = _mm256_packus_epi32(_mm256_srli_epi32(sum, kAcrossShift), sum);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(values));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3), _mm256_extracti128_si256(values, 1));
  }
  for (; x < destWidth; ++x, out += 3)
    blendTaps(source + size_t{first[x]} * 3, weights + size_t{x} * Width, Width, out);
}

}  // namespace

PageCanvas::PageCanvas(ImageSource& source, uint32_t areaWidth, uint32_t areaHeight, KernelPath path)
    : source_(source), areaWidth_(areaWidth), areaHeight_(areaHeight) {
  place(source.width(), source.height(), path);
}

PageCanvas::PageCanvas(const RgbImage& image, uint32_t areaWidth, uint32_t areaHeight, KernelPath path)
    : ownSource_(imageSourceOf(image)), source_(*ownSource_), areaWidth_(areaWidth), areaHeight_(areaHeight) {
  place(image.width, image.height, path);
}

void PageCanvas::place(uint32_t imageWidth, uint32_t imageHeight, KernelPath path) {
  imageWidth_ = imageWidth;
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
  unscaled_ = path == KernelPath::Fast && imageWidth == scaledWidth_ && imageHeight == scaledHeight_;
  fastDown_ = path == KernelPath::Fast;
  columns_ = taps(imageWidth, scaledWidth_);
  rows_ = taps(imageHeight, scaledHeight_);
  // Guard pixels for the padded taps of the last columns.
  raw_.resize((size_t{imageWidth} + columns_.width) * 3 + kLoadSlack);
  accumulator_.resize(size_t{scaledWidth_} * 3);
  if (path == KernelPath::Reference) {
    across_ = &scaleAcrossAnyWidth;
    return;
  }
  if (hasAvx2() && columns_.width >= 2 && columns_.width <= 4) {
    switch (columns_.width) {
      case 2: across_ = &scaleAcrossPairs<2>; break;
      case 3: across_ = &scaleAcrossPairs<3>; break;
      default: across_ = &scaleAcrossPairs<4>; break;
    }
    return;
  }
  if (imageWidth >= scaledWidth_) {
    spread_ = spread(columns_, imageWidth);
    across_ = &scaleAcrossReducing;
    return;
  }
  switch (columns_.width) {
    case 1: across_ = &scaleAcross<1>; break;
    case 2: across_ = &scaleAcross<2>; break;
    case 3: across_ = &scaleAcross<3>; break;
    case 4: across_ = &scaleAcross<4>; break;
    default: across_ = &scaleAcrossAnyWidth; break;
  }
}

PageCanvas::Spread PageCanvas::spread(const Taps& taps, uint32_t sourceSize) {
  Spread s;
  s.own.assign(sourceSize, 0);
  s.next.assign(sourceSize, 0);
  s.ends.assign(sourceSize, 0);
  const size_t dests = taps.first.size();
  for (size_t i = 0; i < dests; ++i) {
    const uint32_t* w = taps.weights.data() + i * taps.width;
    const uint32_t first = taps.first[i], last = first + taps.count[i] - 1;
    // A first tap shared with the destination before is that one's last.
    const bool shared = i > 0 && first == taps.first[i - 1] + taps.count[i - 1] - 1;
    if (shared) s.next[first] = w[0];
    for (uint32_t k = shared ? 1 : 0; k < taps.count[i]; ++k) s.own[first + k] = w[k];
    s.ends[last] = 1;
  }
  return s;
}

// Destination pixel i covers [i * S, (i + 1) * S) and source pixel j covers
// [j * D, (j + 1) * D) on a common axis of S * D units; the overlaps, divided
// by S, are the weights. Each is rounded down to the fixed-point grid and
// what rounding lost goes to the largest, so they sum to exactly one.
PageCanvas::Taps PageCanvas::taps(uint32_t sourceSize, uint32_t destSize) {
  Taps t;
  t.first.resize(destSize);
  t.count.resize(destSize);
  const uint64_t s = sourceSize, d = destSize;
  // The taps are counted first, so the weights are laid out once, without a
  // list per pixel: a page's columns and rows are some ten thousand.
  for (uint64_t i = 0; i < d; ++i) {
    const uint64_t lo = i * s, hi = (i + 1) * s;
    const uint64_t first = lo / d, end = std::min(s, (hi + d - 1) / d);  // sources j with j * d < hi
    t.first[i] = static_cast<uint32_t>(first);
    t.count[i] = static_cast<uint32_t>(end - first);
    t.width = std::max(t.width, t.count[i]);
  }
  t.weights.assign(size_t{destSize} * t.width, 0);
  for (uint64_t i = 0; i < d; ++i) {
    const uint64_t lo = i * s, hi = (i + 1) * s;
    uint32_t* w = t.weights.data() + i * t.width;
    uint32_t sum = 0;
    uint32_t largest = 0;
    for (uint32_t k = 0; k < t.count[i]; ++k) {
      const uint64_t j = t.first[i] + k;
      const uint64_t overlap = std::min(hi, (j + 1) * d) - std::max(lo, j * d);
      w[k] = static_cast<uint32_t>((overlap << kWeightBits) / s);
      if (w[k] > w[largest]) largest = k;
      sum += w[k];
    }
    w[largest] += kWeightOne - sum;
  }
  return t;
}

void PageCanvas::scaleAcrossReducing(const uint8_t* source, const PageCanvas& canvas, uint16_t* out) {
  constexpr uint32_t kHalf = 1u << (kAcrossShift - 1);
  const Spread& s = canvas.spread_;
  const uint32_t* own = s.own.data();
  const uint32_t* next = s.next.data();
  const uint8_t* ends = s.ends.data();
  uint32_t r = kHalf, g = kHalf, b = kHalf;
  for (uint32_t j = 0; j < canvas.imageWidth_; ++j, source += 3) {
    const uint32_t w = own[j];
    r += w * source[0];
    g += w * source[1];
    b += w * source[2];
    if (!ends[j]) continue;
    out[0] = static_cast<uint16_t>(r >> kAcrossShift);
    out[1] = static_cast<uint16_t>(g >> kAcrossShift);
    out[2] = static_cast<uint16_t>(b >> kAcrossShift);
    out += 3;
    // A source on the border starts the next destination.
    const uint32_t n = next[j];
    r = kHalf + n * source[0];
    g = kHalf + n * source[1];
    b = kHalf + n * source[2];
  }
}

template <uint32_t Width>
void PageCanvas::scaleAcross(const uint8_t* source, const PageCanvas& canvas, uint16_t* out) {
  const Taps& taps = canvas.columns_;
  const uint32_t* w = taps.weights.data();
  for (uint32_t x = 0; x < canvas.scaledWidth_; ++x, w += Width, out += 3)
    blendTaps(source + size_t{taps.first[x]} * 3, w, Width, out);
}

template <uint32_t Width>
void PageCanvas::scaleAcrossPairs(const uint8_t* source, const PageCanvas& canvas, uint16_t* out) {
  acrossPairs<Width>(source, canvas.columns_.first.data(), canvas.columns_.weights.data(), canvas.scaledWidth_, out);
}

void PageCanvas::scaleAcrossAnyWidth(const uint8_t* source, const PageCanvas& canvas, uint16_t* out) {
  const Taps& taps = canvas.columns_;
  for (uint32_t x = 0; x < canvas.scaledWidth_; ++x, out += 3)
    blendTaps(source + size_t{taps.first[x]} * 3, taps.weights.data() + size_t{x} * taps.width, taps.count[x], out);
}

Status PageCanvas::scaledSourceRow(uint32_t sourceRow, const uint16_t*& values) {
  for (const ScaledRow& r : cache_)
    if (r.index == sourceRow) {
      values = r.values.data();
      return {};
    }
  // render() rewinds before it goes back, so a row behind the source is cached.
  if (sourceRow < nextSourceRow_) return Error{"source row " + std::to_string(sourceRow) + " was passed over"};
  // Rows nobody needs are read past.
  for (; nextSourceRow_ <= sourceRow; ++nextSourceRow_)
    if (Status s = source_.readRow(raw_.data()); !s) return s;

  std::vector<uint16_t> out;
  if (!spare_.empty()) {
    out = std::move(spare_.back());
    spare_.pop_back();
  }
  out.resize(size_t{scaledWidth_} * 3);
  across_(raw_.data(), *this, out.data());
  cache_.push_back({sourceRow, std::move(out)});
  values = cache_.back().values.data();
  return {};
}

Status PageCanvas::render(uint32_t y, uint8_t* line) {
  uint8_t* out = line + size_t{left_} * 3;
  const size_t n = accumulator_.size();
  // Only the margins are paper; the image's span is written below.
  std::fill(line, out, kPaperWhite);
  std::fill(out + n, line + size_t{areaWidth_} * 3, kPaperWhite);
  if (y < top_ || y >= top_ + scaledHeight_) {
    std::fill_n(out, n, kPaperWhite);
    return {};
  }
  const uint32_t row = y - top_;
  if (unscaled_) return renderUnscaled(row, out);
  const uint32_t first = rows_.first[row];
  const uint32_t count = rows_.count[row];
  if (first < lowestFirst_) {
    // Going back: start the source again (an image in memory can).
    if (Status s = source_.rewind(); !s) return s;
    nextSourceRow_ = 0;
    for (ScaledRow& r : cache_) spare_.push_back(std::move(r.values));
    cache_.clear();
  }
  lowestFirst_ = first;
  // Rows above this one's first source row are spent while rows go down.
  auto spent = std::remove_if(cache_.begin(), cache_.end(), [&](ScaledRow& r) {
    if (r.index >= first) return false;
    spare_.push_back(std::move(r.values));
    return true;
  });
  cache_.erase(spent, cache_.end());

  const uint32_t* weights = rows_.weights.data() + size_t{row} * rows_.width;
  constexpr uint32_t kHalfDown = 1u << (kDownShift - 1);
  const uint16_t* a = nullptr;
  if (Status s = scaledSourceRow(first, a); !s) return s;
  if (count == 1) {
    downOne(a, out, n, fastDown_);
    return {};
  }
  const uint16_t* b = nullptr;
  if (Status s = scaledSourceRow(first + 1, b); !s) return s;  // cached rows keep their buffers
  const uint32_t wa = weights[0], wb = weights[1];
  if (count == 2) {
    downTwo(a, b, wa, wb, out, n, fastDown_);
    return {};
  }
  for (size_t i = 0; i < n; ++i) accumulator_[i] = kHalfDown + wa * a[i] + wb * b[i];
  for (uint32_t k = 2; k < count; ++k) {
    const uint16_t* src = nullptr;
    if (Status s = scaledSourceRow(first + k, src); !s) return s;
    const uint32_t w = weights[k];
    uint32_t* acc = accumulator_.data();
    for (size_t i = 0; i < n; ++i) acc[i] += w * src[i];
  }
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(accumulator_[i] >> kDownShift);
  return {};
}

Status PageCanvas::renderUnscaled(uint32_t row, uint8_t* out) {
  if (row < nextSourceRow_) {
    if (Status s = source_.rewind(); !s) return s;
    nextSourceRow_ = 0;
  }
  for (; nextSourceRow_ < row; ++nextSourceRow_)
    if (Status s = source_.readRow(raw_.data()); !s) return s;
  if (Status s = source_.readRow(out); !s) return s;
  ++nextSourceRow_;
  return {};
}

void PageCanvas::renderRow(uint32_t y, uint8_t* line) {
  [[maybe_unused]] const Status s = render(y, line);
  assert(s && "a canvas over an image in memory cannot fail");
}

}  // namespace qv::qvprint
