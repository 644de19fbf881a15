// An image laid on the printable area as a print dialog lays it: scaled to
// fit with its aspect kept, centred, white around it. The area's scan lines
// are made one at a time, so a page never exists whole in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "rgb_image.h"

namespace qv::qvprint {

class PageCanvas {
 public:
  // The image must outlive the canvas. Area sides are at least 1.
  PageCanvas(const RgbImage& image, uint32_t areaWidth, uint32_t areaHeight);

  uint32_t width() const { return areaWidth_; }
  uint32_t height() const { return areaHeight_; }
  // Where the scaled image lies in the area.
  uint32_t imageLeft() const { return left_; }
  uint32_t imageTop() const { return top_; }
  uint32_t imageWidth() const { return scaledWidth_; }
  uint32_t imageHeight() const { return scaledHeight_; }

  // Row y of the area into `line` (width() * 3 bytes). Rows are asked for
  // from top to bottom; asking for an earlier row again is allowed but slow.
  void renderRow(uint32_t y, uint8_t* line);

 private:
  // Box-filter resampling: each destination pixel averages the source area
  // it covers, which suits both enlarging a small chart (sharp edges) and
  // reducing a photo (no aliasing).
  struct Tap {
    uint32_t first = 0;           // first source index
    std::vector<float> weights;   // of source indexes first, first + 1, ...
  };
  static std::vector<Tap> taps(uint32_t sourceSize, uint32_t destSize);
  const std::vector<float>& scaledSourceRow(uint32_t sourceRow);

  const RgbImage& image_;
  uint32_t areaWidth_, areaHeight_;
  uint32_t left_ = 0, top_ = 0, scaledWidth_ = 0, scaledHeight_ = 0;
  std::vector<Tap> columns_, rows_;
  // Source rows already scaled across, oldest first.
  std::deque<std::pair<uint32_t, std::vector<float>>> cache_;
  std::vector<float> accumulator_;
};

}  // namespace qv::qvprint
