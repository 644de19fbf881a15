// An image laid on the printable area as a print dialog lays it: scaled to
// fit with its aspect kept, centred, white around it. The area's scan lines
// are made one at a time from the few source rows each needs, read from the
// image as they are needed, so neither the page nor the image is ever whole
// in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expected.h"
#include "image_reader.h"
#include "models/kernel_path.h"
#include "picture/rgb_image.h"

namespace qv::qvprint {

class PageCanvas {
 public:
  // The source must outlive the canvas and not be read by anyone else.
  // Area sides are at least 1. `path` picks the scaling kernels: the
  // reference keeps the plain one, which the fast ones match bit for bit.
  PageCanvas(ImageSource& source, uint32_t areaWidth, uint32_t areaHeight, KernelPath path = kernelPath());
  // Over an image in memory, which must outlive the canvas.
  PageCanvas(const RgbImage& image, uint32_t areaWidth, uint32_t areaHeight, KernelPath path = kernelPath());

  uint32_t width() const { return areaWidth_; }
  uint32_t height() const { return areaHeight_; }
  // Where the scaled image lies in the area.
  uint32_t imageLeft() const { return left_; }
  uint32_t imageTop() const { return top_; }
  uint32_t imageWidth() const { return scaledWidth_; }
  uint32_t imageHeight() const { return scaledHeight_; }

  // Row y of the area into `line` (width() * 3 bytes). Rows are asked for
  // from top to bottom and may be skipped; an earlier row again needs a
  // source that can rewind (an image in memory can). Fails when the source
  // cannot deliver a row it needs.
  Status render(uint32_t y, uint8_t* line);
  // render() for a canvas over an image in memory, which cannot fail.
  void renderRow(uint32_t y, uint8_t* line);

 private:
  // Box-filter resampling: each destination pixel averages the source area
  // it covers, which suits both enlarging a small chart (sharp edges) and
  // reducing a photo (no aliasing). Weights are fixed-point fractions of
  // one that sum to exactly one per destination pixel.
  //
  // Across, every destination pixel has the same number of taps (`width`),
  // the widest any needs, padded with zero weights; the source row carries
  // that many guard pixels past its end, so the kernel, chosen once per
  // canvas for its tap count, has no edge checks.
  struct Taps {
    uint32_t width = 0;           // taps per destination pixel
    std::vector<uint32_t> first;  // first source index of destination i
    std::vector<uint32_t> count;  // taps of destination i that carry weight
    std::vector<uint32_t> weights;  // width per destination, in order
  };
  //
  // Reducing, every source pixel falls in one destination pixel or on the
  // border of two: the reducing kernel walks the source row once, each
  // pixel's weight in its own destination and, on a border, in the next,
  // and hands on a destination at its last source pixel. The sums are the
  // taps' own, in another order: the same bytes.
  struct Spread {
    std::vector<uint32_t> own;   // weight of source j in the destination it ends in or lies in
    std::vector<uint32_t> next;  // weight of source j in the next destination, when j is its first
    std::vector<uint8_t> ends;   // source j is its destination's last
  };
  using AcrossKernel = void (*)(const uint8_t* source, const PageCanvas& canvas, uint16_t* out);
  template <uint32_t Width>
  static void scaleAcross(const uint8_t* source, const PageCanvas& canvas, uint16_t* out);
  static void scaleAcrossAnyWidth(const uint8_t* source, const PageCanvas& canvas, uint16_t* out);
  static void scaleAcrossReducing(const uint8_t* source, const PageCanvas& canvas, uint16_t* out);
  // Two destination pixels a vector step, one in each half; for tap counts
  // of 2 to 4, on processors with AVX2.
  template <uint32_t Width>
  static void scaleAcrossPairs(const uint8_t* source, const PageCanvas& canvas, uint16_t* out);

  static Taps taps(uint32_t sourceSize, uint32_t destSize);
  static Spread spread(const Taps& taps, uint32_t sourceSize);
  void place(uint32_t imageWidth, uint32_t imageHeight, KernelPath path);
  Status scaledSourceRow(uint32_t sourceRow, const uint16_t*& values);

  // Rows read straight into the line when the image fills its place unscaled.
  Status renderUnscaled(uint32_t row, uint8_t* out);

  std::unique_ptr<ImageSource> ownSource_;  // for a canvas over an image in memory
  ImageSource& source_;
  uint32_t areaWidth_, areaHeight_;
  uint32_t left_ = 0, top_ = 0, scaledWidth_ = 0, scaledHeight_ = 0;
  Taps columns_, rows_;
  Spread spread_;                 // the columns' taps for the reducing kernel
  uint32_t imageWidth_ = 0;
  uint32_t nextSourceRow_ = 0;    // the row the source gives next
  uint32_t lowestFirst_ = 0;      // the first source row the last output row needed
  std::vector<uint8_t> raw_;      // one source row as read, and the guard pixels
  AcrossKernel across_ = nullptr;
  bool unscaled_ = false;         // the image's size is its place's: no copy, no arithmetic
  bool fastDown_ = false;         // rows of one or two taps down in vector steps
  // Source rows already scaled across (fixed point, 8 fraction bits), oldest
  // first; spent buffers are kept for reuse.
  struct ScaledRow {
    uint32_t index;
    std::vector<uint16_t> values;
  };
  std::vector<ScaledRow> cache_;
  std::vector<std::vector<uint16_t>> spare_;
  std::vector<uint32_t> accumulator_;
};

}  // namespace qv::qvprint
