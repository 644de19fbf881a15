// The self-painted progress bar: its fill and its percentage, the text in
// the other part's colour on each side of the bar's end.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi.h"
#include "platform/machine/test_machine.h"
#include "platform/window.h"
#include "skin/my_progress.h"

namespace progress_paint_test {

constexpr INT kWidth = 120, kHeight = 20;

struct Counts {
  int bar = 0, back = 0;  // pixels of the bar's and of the background's colour
  int other = 0;          // the text's, smoothed against either
};

class ProgressPaint : public ::testing::Test {
 protected:
  qv::platform::ScopedMachine machine;

  // Paints and counts each colour left and right of `split`.
  std::pair<Counts, Counts> paint(int low, int high, int position, int split) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PaintProgress(dc, {0, 0, kWidth, kHeight}, low, high, position);
    std::pair<Counts, Counts> counts;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Counts& c = x < split ? counts.first : counts.second;
        const COLORREF p = GetPixel(dc, x, y) & 0xFFFFFF;
        if (p == GetSysColor(COLOR_HIGHLIGHT))
          ++c.bar;
        else if (p == GetSysColor(COLOR_WINDOW))
          ++c.back;
        else
          ++c.other;
      }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return counts;
  }
};

TEST_F(ProgressPaint, EndsShowTheirPercentInTheOtherColour) {
  ASSERT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW));
  const int all = kWidth * kHeight;
  struct Case {
    const char* name;
    int low, high, position;
    bool full;
  };
  for (const Case& c : {Case{"low: 0%", 10, 210, 10, false}, Case{"empty range: 0%", 50, 50, 50, false},
                        Case{"high: 100%", 10, 210, 210, true}, Case{"beyond high", 0, 100, 500, true}}) {
    SCOPED_TRACE(c.name);
    const Counts whole = paint(c.low, c.high, c.position, kWidth).first;
    // The fill is one colour; the text stands out of it in the other.
    const int fill = c.full ? whole.bar : whole.back;
    const int text = all - fill;
    EXPECT_GT(text, 0) << "the percentage is drawn";
    EXPECT_LT(text, all / 4);
  }
}

TEST_F(ProgressPaint, HalfwayTheTextChangesColourWhereTheBarEnds) {
  const auto [left, right] = paint(0, 100, 50, kWidth / 2);
  // Left: the bar with text in the background's colour; right the reverse.
  // Each half shows text of its own: drawn in its fill's colour it would vanish.
  const int half = kWidth / 2 * kHeight;
  EXPECT_GT(left.bar, half * 3 / 4);
  EXPECT_GT(left.back + left.other, 0);
  EXPECT_GT(right.back, half * 3 / 4);
  EXPECT_GT(right.bar + right.other, 0);
}

}  // namespace progress_paint_test
