// Laying an image on the printable area: fit with the aspect kept, centred,
// white around it, and resampled without shifting its tones.
#include "page_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::qvprint {
namespace {

RgbImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  RgbImage img;
  img.width = w;
  img.height = h;
  for (size_t i = 0; i < size_t{w} * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b});
  return img;
}

struct Placement {
  const char* name;
  uint32_t imageW, imageH, areaW, areaH;
  uint32_t left, top, width, height;
};

TEST(PageCanvas, FitsAndCentres) {
  const Placement cases[] = {
      {"wide image fills the width", 200, 100, 100, 100, 0, 25, 100, 50},
      {"tall image fills the height", 100, 400, 100, 100, 37, 0, 25, 100},
      {"same aspect fills the area", 40, 30, 80, 60, 0, 0, 80, 60},
      {"small image is enlarged", 2, 1, 4800, 6150, 0, 1875, 4800, 2400},
      {"thin line keeps a pixel", 1000, 1, 100, 100, 0, 49, 100, 1},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage img = solid(c.imageW, c.imageH, 0, 0, 0);
    PageCanvas canvas(img, c.areaW, c.areaH);
    EXPECT_EQ(canvas.imageLeft(), c.left);
    EXPECT_EQ(canvas.imageTop(), c.top);
    EXPECT_EQ(canvas.imageWidth(), c.width);
    EXPECT_EQ(canvas.imageHeight(), c.height);
  }
}

TEST(PageCanvas, PaintsTheImageOnWhite) {
  const RgbImage img = solid(3, 7, 10, 20, 30);
  PageCanvas canvas(img, 10, 10);  // 3x7 becomes 4x10 (rounded), at x 3
  std::vector<uint8_t> line(30);
  for (uint32_t y = 0; y < 10; ++y) {
    canvas.renderRow(y, line.data());
    for (uint32_t x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      const bool inside = x >= canvas.imageLeft() && x < canvas.imageLeft() + canvas.imageWidth();
      EXPECT_EQ(line[3 * x], inside ? 10 : 255);
      EXPECT_EQ(line[3 * x + 1], inside ? 20 : 255);
      EXPECT_EQ(line[3 * x + 2], inside ? 30 : 255);
    }
  }
}

TEST(PageCanvas, ReducingAveragesAndEnlargingKeepsEdges) {
  // Black and white columns reduced to one pixel give the mean grey.
  RgbImage stripes = solid(2, 2, 0, 0, 0);
  for (uint32_t y = 0; y < 2; ++y) stripes.pixels[y * 6 + 3] = stripes.pixels[y * 6 + 4] = stripes.pixels[y * 6 + 5] = 255;
  PageCanvas reduced(stripes, 1, 1);
  std::vector<uint8_t> px(3);
  reduced.renderRow(0, px.data());
  EXPECT_EQ(px, (std::vector<uint8_t>{128, 128, 128}));

  // Enlarged four times, each source pixel covers exactly four pixels.
  PageCanvas enlarged(stripes, 8, 8);
  std::vector<uint8_t> line(24);
  enlarged.renderRow(5, line.data());
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(line[3 * x], x < 4 ? 0 : 255) << x;
}

}  // namespace
}  // namespace qv::qvprint
