// Clip rectangles of a context: what they let through, how they nest, and
// that a restored state or an empty region gives the whole surface back.
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/machine/test_machine.h"

namespace clip_test {
namespace {

using namespace qv::platform;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

class Clip : public ::testing::Test {
 protected:
  ScopedMachine machine;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;

  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(20, 10, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    paint(kWhite);
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void paint(COLORREF colour) {
    const RECT all = {0, 0, 20, 10};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // The columns painted red on row 5.
  std::string row() {
    std::string s;
    for (int x = 0; x < 20; ++x) s += (GetPixel(dc, x, 5) & 0xFFFFFF) == kRed ? 'r' : '.';
    return s;
  }
};

TEST_F(Clip, RectanglesNarrowDrawingAndNest) {
  const INT saved = SaveDC(dc);
  EXPECT_EQ(IntersectClipRect(dc, 5, 0, 15, 10), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(dc, 10, 0, 30, 10), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 15);
  paint(kRed);
  EXPECT_EQ(row(), "..........rrrrr.....");
  // Text is clipped as fills are.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kRed);
  RECT all = {0, 0, 20, 10};
  DrawTextA(dc, "WWWWWWWW", -1, &all, DT_SINGLELINE);
  EXPECT_EQ(row().substr(0, 10), "..........");

  ASSERT_TRUE(RestoreDC(dc, saved));
  paint(kWhite);
  EXPECT_EQ(row(), "....................");

  EXPECT_EQ(IntersectClipRect(dc, 8, 0, 8, 10), NULLREGION);
  paint(kRed);
  EXPECT_EQ(row(), "....................");
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  paint(kRed);
  EXPECT_EQ(row(), "rrrrrrrrrrrrrrrrrrrr");
  EXPECT_EQ(IntersectClipRect(nullptr, 0, 0, 1, 1), ERROR);
}

}  // namespace
}  // namespace clip_test
