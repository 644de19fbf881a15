// Laying an image on the printable area: fit with the aspect kept, centred,
// white around it, and resampled without shifting its tones.
#include "page_canvas.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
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
      SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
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

// A source that counts what was asked of it and can fail at a given row.
class CountingSource final : public ImageSource {
 public:
  CountingSource(const RgbImage& image, uint32_t failAt) : image_(image), failAt_(failAt) {
    width_ = image.width;
    height_ = image.height;
  }
  Status readRow(uint8_t* rgb) override {
    ++reads;
    if (next_ == failAt_) return Error{"row " + std::to_string(next_) + " is damaged"};
    if (next_ >= height_) return Error{"read past the last row"};
    std::copy_n(image_.row(next_++), size_t{width_} * 3, rgb);
    return {};
  }
  uint32_t reads = 0;

 private:
  const RgbImage& image_;
  uint32_t failAt_;
  uint32_t next_ = 0;
};

RgbImage noise(uint32_t w, uint32_t h) {
  RgbImage img;
  img.width = w;
  img.height = h;
  uint32_t state = 12345;
  for (size_t i = 0; i < size_t{w} * h * 3; ++i) {
    state = state * 1103515245u + 12345u;
    img.pixels.push_back(static_cast<uint8_t>(state >> 23));
  }
  return img;
}

// The box filter worked out exactly, in rationals held as doubles.
double exactBox(const RgbImage& img, uint32_t dw, uint32_t dh, uint32_t x, uint32_t y, int c) {
  auto overlap = [](uint64_t i, uint64_t s, uint64_t d, uint64_t j) {
    const uint64_t lo = std::max(i * s, j * d), hi = std::min((i + 1) * s, (j + 1) * d);
    return hi > lo ? double(hi - lo) / double(s) : 0.0;
  };
  double sum = 0;
  for (uint32_t j = 0; j < img.height; ++j) {
    const double wy = overlap(y, img.height, dh, j);
    if (wy == 0) continue;
    for (uint32_t i = 0; i < img.width; ++i) sum += wy * overlap(x, img.width, dw, i) * img.row(j)[3 * i + c];
  }
  return sum;
}

// Fixed-point weights must give the exact box filter to within rounding,
// when enlarging, reducing and mixing both, at sizes that share no factor.
TEST(PageCanvas, FixedPointMatchesTheExactFilter) {
  struct Size {
    uint32_t imageW, imageH, areaW, areaH;
  };
  const Size sizes[] = {{7, 5, 31, 23}, {97, 61, 13, 9}, {17, 40, 23, 29}, {3, 3, 100, 100}, {255, 1, 7, 7}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.imageW << "x" << s.imageH << " on " << s.areaW << "x" << s.areaH);
    const RgbImage img = noise(s.imageW, s.imageH);
    PageCanvas canvas(img, s.areaW, s.areaH);
    std::vector<uint8_t> line(size_t{s.areaW} * 3);
    int worst = 0;
    for (uint32_t y = 0; y < canvas.imageHeight(); ++y) {
      canvas.renderRow(canvas.imageTop() + y, line.data());
      for (uint32_t x = 0; x < canvas.imageWidth(); ++x)
        for (int c = 0; c < 3; ++c) {
          const double want = exactBox(img, canvas.imageWidth(), canvas.imageHeight(), x, y, c);
          worst = std::max(worst, std::abs(line[3 * (canvas.imageLeft() + x) + c] - static_cast<int>(std::lround(want))));
        }
    }
    EXPECT_LE(worst, 1);
  }
}

// The fast kernels (the reducing walk, the fixed tap counts and their pairs
// of destinations, the unscaled read, the rows of one or two taps down)
// give the plain reference's bytes, reducing by a little and by much,
// enlarging, and at the image's own size; odd and even widths, and rows of
// more values than a vector step takes.
TEST(PageCanvas, FastKernelsGiveTheReferencesBytes) {
  struct Size {
    uint32_t imageW, imageH, areaW, areaH;
  };
  const Size sizes[] = {{5100, 3, 4800, 3}, {97, 61, 13, 9}, {61, 7, 60, 7}, {640, 4, 17, 4},
                        {17, 5, 100, 9},    {7, 5, 31, 23},  {64, 48, 64, 48}, {255, 1, 7, 7},
                        {5100, 66, 4900, 64}, {13, 40, 29, 97}, {5100, 13, 4752, 12}, {100, 3, 37, 2},
                        {31, 2, 29, 2},       {3, 2, 2, 2},    {300, 2, 101, 2}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.imageW << "x" << s.imageH << " on " << s.areaW << "x" << s.areaH);
    const RgbImage img = noise(s.imageW, s.imageH);
    PageCanvas fast(img, s.areaW, s.areaH, KernelPath::Fast);
    PageCanvas reference(img, s.areaW, s.areaH, KernelPath::Reference);
    std::vector<uint8_t> a(size_t{s.areaW} * 3), b(a.size());
    for (uint32_t y = 0; y < s.areaH; ++y) {
      fast.renderRow(y, a.data());
      reference.renderRow(y, b.data());
      ASSERT_EQ(a, b) << "row " << y;
    }
  }
}

// Streaming: each source row is read once, in order, however the output
// rows are asked for; a row the source cannot give fails the page row that
// needs it, with the source's reason.
TEST(PageCanvas, ReadsEachSourceRowOnceAndReportsAFailedRow) {
  const RgbImage img = noise(40, 30);
  CountingSource whole(img, UINT32_MAX);
  PageCanvas canvas(whole, 17, 50);
  std::vector<uint8_t> line(17 * 3);
  for (uint32_t y = 0; y < canvas.height(); y += (y % 3) + 1) ASSERT_TRUE(canvas.render(y, line.data()));
  EXPECT_LE(whole.reads, 30u);

  CountingSource damaged(img, 12);
  PageCanvas failing(damaged, 17, 50);
  Status s;
  uint32_t y = 0;
  for (; y < failing.height() && s; ++y) s = failing.render(y, line.data());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "row 12 is damaged");
  EXPECT_LT(y, failing.height());
}

}  // namespace
}  // namespace qv::qvprint
