#include "decode/page_render.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "decode/decoder.h"

namespace qv::decode {
namespace {

constexpr uint32_t kPreviewDpi = 150;

// One black drop on a page of the given grid, drawn at 150 dpi into the
// pixel it was fired in and the pixels to its right and below.
struct Drawn {
  uint8_t own, right, below;
};
Drawn drawOneDrop(uint16_t across, uint16_t down, uint32_t column, uint32_t row, bool atCorner = false) {
  DecodedPage page;
  page.dotsAcrossPerInch = across;
  page.rowsDownPerInch = down;
  page.sheetColumns = 4 * across / kPreviewDpi;
  page.sheetRows = 4 * down / kPreviewDpi;
  EXPECT_TRUE(page.plane(Ink::Black).set(row, column));
  PictureFrame frame;
  frame.pixelsPerInch = kPreviewDpi;
  frame.width = frame.height = 4;
  const picture::RgbImage pic = renderPage(page, frame);
  auto red = [&](uint32_t x, uint32_t y) { return pic.pixels[(size_t{y} * pic.width + x) * 3]; };
  const uint32_t x = column * kPreviewDpi / across, y = row * kPreviewDpi / down;
  if (atCorner) return {red(x, y), 255, 255};
  return {red(x, y), red(x + 1, y), red(x, y + 1)};
}

// A drop larger than its cell lays its ink where it lands: fired by a
// pixel's edge, part of it fills the pixel beyond, which then reads darker
// than the mere wetting a drop in the middle of the pixel gives it. A drop
// of one cell stays in its cell wherever it lies.
TEST(PageRender, LargeDropsLayTheirInkWhereTheyLand) {
  struct Case {
    const char* what;
    uint16_t across, down;
    uint32_t column, row;          // the drop, in the first pixel
    uint32_t middleColumn, middleRow;  // the same pixel's middle
    bool fillsRight, fillsBelow;
  };
  const Case cases[] = {
      // Black drops of 8 cells at 2400 dpi across: 2.8 cells and rows on a side.
      {"by the right edge", 2400, 1200, 15, 4, 8, 4, true, false},
      {"by the bottom edge", 2400, 1200, 8, 7, 8, 4, false, true},
      {"by both", 2400, 1200, 15, 7, 8, 4, true, true},
      // Rows twice as tall: a pixel holds four of them, and the drop's block
      // of the cell's shape reaches into the next pixel row from the last.
      {"tall cells, last row", 2400, 600, 8, 3, 8, 2, false, true},
      {"one-cell drop in the corner", 600, 600, 3, 3, 2, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawn edge = drawOneDrop(c.across, c.down, c.column, c.row);
    const Drawn middle = drawOneDrop(c.across, c.down, c.middleColumn, c.middleRow);
    EXPECT_EQ(edge.right < middle.right, c.fillsRight);
    EXPECT_EQ(edge.below < middle.below, c.fillsBelow);
    if (!c.fillsRight && !c.fillsBelow) {
      EXPECT_EQ(edge.own, middle.own);
      EXPECT_EQ(edge.right, middle.right);
      EXPECT_EQ(edge.below, middle.below);
    } else {
      EXPECT_GT(edge.own, middle.own) << "the ink laid beyond is missing from its own pixel";
    }
  }
  // Fired by the picture's last column and row: what lands beyond is off the picture.
  const Drawn corner = drawOneDrop(2400, 1200, 4 * 16 - 1, 4 * 8 - 1, /*atCorner=*/true);
  EXPECT_LT(corner.own, 255);
}

}  // namespace
}  // namespace qv::decode
