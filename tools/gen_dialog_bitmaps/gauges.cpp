// A gauge is a cartridge outline on the key colour with an ink window
// filled from the bottom in its group's inks.
#include "gauges.h"

#include <array>
#include <cstdint>

namespace qv::tools {
namespace {

using qv::platform::rc::Image;

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16) | 0xFF000000u; }

constexpr uint32_t kKey = rgb(0, 255, 0);
constexpr uint32_t kOutline = rgb(40, 44, 52);
constexpr uint32_t kBody = rgb(196, 202, 210);
constexpr uint32_t kEmpty = rgb(246, 246, 242);
constexpr uint32_t kHatch = rgb(170, 174, 182);

constexpr int kWidth = 40;
constexpr int kHeight = 72;
// The ink window inside the outline.
constexpr int kWindowLeft = 8, kWindowTop = 14, kWindowRight = 32, kWindowBottom = 50;
constexpr int kFullIndex = 8;
constexpr int kNoCapacityIndex = 9;

struct InkGroup {
  std::array<uint32_t, 3> inks;  // side by side in the window; one ink fills it all
  int inkCount;
  int pictures;  // index 9 of the photo group is the colour group's picture
};
const InkGroup kGroups[] = {
    {{rgb(20, 20, 24)}, 1, 10},                                             // black
    {{rgb(0, 160, 220), rgb(210, 0, 120), rgb(240, 210, 0)}, 3, 10},        // cyan, magenta, yellow
    {{rgb(70, 70, 80), rgb(120, 200, 235), rgb(235, 140, 200)}, 3, 9},      // photo black, cyan, magenta
};

// The families' first gauge ids.
constexpr int kFirstIds[] = {213, 119};

// A 3 × 5 glyph, one row of three bits each, top row first.
constexpr std::array<uint16_t, 5> kQuestion = {7, 1, 3, 0, 2};

class Picture {
 public:
  Picture() {
    image_.width = kWidth;
    image_.height = kHeight;
    image_.pixels.assign(size_t(kWidth) * kHeight, kKey);
  }
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) put(x, y, c);
  }
  void box(int x0, int y0, int x1, int y1, uint32_t inside) {
    fill(x0, y0, x1, y1, kOutline);
    fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside);
  }
  void glyph(const std::array<uint16_t, 5>& rows, int x, int y, int scale, uint32_t c) {
    for (int r = 0; r < 5; ++r)
      for (int b = 0; b < 3; ++b)
        if (rows[r] >> (2 - b) & 1) fill(x + b * scale, y + r * scale, x + (b + 1) * scale, y + (r + 1) * scale, c);
  }
  Image take() { return std::move(image_); }

 private:
  void put(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    image_.pixels[size_t(y) * kWidth + x] = c;
  }
  Image image_;
};

Image drawGauge(const InkGroup& group, int index) {
  Picture p;
  p.box(14, 4, 26, 11, kBody);                // the top tab
  p.box(4, 10, 36, kHeight - 2, kBody);       // the cartridge
  p.box(kWindowLeft - 1, kWindowTop - 1, kWindowRight + 1, kWindowBottom + 1, kEmpty);
  if (index == kNoCapacityIndex) {
    for (int y = kWindowTop; y < kWindowBottom; ++y)
      for (int x = kWindowLeft; x < kWindowRight; ++x)
        if ((x + y) % 6 == 0) p.fill(x, y, x + 1, y + 1, kHatch);
    p.glyph(kQuestion, (kWindowLeft + kWindowRight) / 2 - 4, kWindowTop + 10, 3, kOutline);
  } else {
    const int height = (kWindowBottom - kWindowTop) * index / kFullIndex;
    const int stripe = (kWindowRight - kWindowLeft) / group.inkCount;
    for (int i = 0; i < group.inkCount; ++i) {
      const int x0 = kWindowLeft + i * stripe;
      const int x1 = i + 1 == group.inkCount ? kWindowRight : x0 + stripe;
      p.fill(x0, kWindowBottom - height, x1, kWindowBottom, group.inks[i]);
    }
  }
  return p.take();
}

}  // namespace

std::vector<NamedPicture> gaugePictures() {
  std::vector<NamedPicture> out;
  for (int first : kFirstIds) {
    int id = first;
    for (const InkGroup& g : kGroups)
      for (int index = 0; index < g.pictures; ++index, ++id)
        out.push_back({"gauge_" + std::to_string(id), drawGauge(g, index)});
  }
  return out;
}

}  // namespace qv::tools
