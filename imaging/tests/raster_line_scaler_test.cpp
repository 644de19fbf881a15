// The borderless line scaler: periods, line mapping and column stretching,
// with the worked figures of a 600-dpi page.
#include "raster/line_scaler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace qv::imaging::raster_line_scaler_test {
namespace {

TEST(LineScaler, OverspillIsTwoMillimetresTruncated) {
  EXPECT_EQ(Overspill_For_Dpi(600), 47u);
  EXPECT_EQ(Overspill_For_Dpi(300), 23u);
  EXPECT_EQ(Overspill_For_Dpi(1200), 94u);
}

struct Period_Case {
  uint32_t size, extra_each_side;
  uint32_t period;
};

TEST(LineScaler, PeriodsRoundToTheNearestAndDegenerateToTheWholeImage) {
  const Period_Case cases[] = {
      {4800, 47, 51},   // 4800 / 94 leaves 6: not above 47
      {6600, 47, 70},   // 6600 / 94 leaves 20
      {140, 47, 1},     // 140 / 94 leaves 46
      {141, 47, 1},     // leaves 47: not above half
      {142, 47, 2},     // leaves 48
      {2550, 23, 55},   // 2550 / 46 leaves 20
      {500, 0, 500},    // nothing to add
      {0, 47, 0},       // empty image
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " over " << c.extra_each_side);
    Line_Scaler s;
    s.Configure(c.extra_each_side, c.extra_each_side, c.extra_each_side, c.extra_each_side, c.size, c.size,
                c.size + 2 * c.extra_each_side, 1);
    EXPECT_EQ(s.Column_Period(), c.period);
    EXPECT_EQ(s.Line_Period(), c.period);
    EXPECT_EQ(s.Horizontal_Extra(), 2 * c.extra_each_side);
    EXPECT_EQ(s.Vertical_Extra(), 2 * c.extra_each_side);
  }
}

TEST(LineScaler, WideImageGainsOneColumnPerPeriod) {
  Line_Scaler s;
  const uint32_t scaled = 4896;
  s.Configure(47, 47, 47, 47, 4800, 6600, scaled, 2);
  std::vector<uint8_t> in(2 * 4800);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + i / 4800);
  std::vector<uint8_t> out(2 * scaled, 0);
  const Line_Scaler::Column_Span span = s.Expand_Columns(in.data(), 4800, 0, 4800, out.data());
  EXPECT_EQ(span.first, 0u);
  EXPECT_EQ(span.end, 4894u);  // 94 columns gained
  for (uint32_t p = 0; p < 2; ++p) {
    std::vector<uint8_t> want;
    for (uint32_t x = 0; x < 4800; ++x) {
      want.push_back(in[p * 4800 + x]);
      if ((x + 1) % 51 == 0) want.push_back(in[p * 4800 + x]);
    }
    ASSERT_EQ(want.size(), 4894u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + p * scaled)) << p;
    EXPECT_EQ(out[p * scaled + 4894], 0);
  }
  // A span inside the row starts at its own scaled column.
  std::vector<uint8_t> part(2 * scaled, 0);
  const Line_Scaler::Column_Span inner = s.Expand_Columns(in.data(), 4800, 100, 205, part.data());
  EXPECT_EQ(inner.first, 101u);  // 100 + 100 div 51
  EXPECT_EQ(inner.end, 209u);    // 205 + 205 div 51
  EXPECT_TRUE(std::equal(part.begin() + 101, part.begin() + 209, out.begin() + 101));
  EXPECT_EQ(part[100], 0);
  EXPECT_EQ(part[209], 0);
}

TEST(LineScaler, NarrowImageStopsAtTheEndOfTheScaledRow) {
  // 140 pixels at 600 dpi: period 1 would double every column into 280, but
  // the scaled row is 240 wide (234 rounded up in 300-dpi units).
  Line_Scaler s;
  s.Configure(47, 47, 47, 47, 140, 140, 240, 2);
  std::vector<uint8_t> in(2 * 140);
  std::iota(in.begin(), in.end(), 0);
  std::vector<uint8_t> out(2 * 240 + 16, 0xCC);  // the bytes past the rows stay as they were
  const Line_Scaler::Column_Span span = s.Expand_Columns(in.data(), 140, 0, 140, out.data());
  EXPECT_EQ(span.end, 240u);
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t o = 0; o < 240; ++o) ASSERT_EQ(out[p * 240 + o], in[p * 140 + o / 2]) << p << "," << o;
  for (size_t i = 480; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC);
}

TEST(LineScaler, MapsOneLineInEveryPeriodTwice) {
  Line_Scaler s;
  s.Configure(47, 47, 47, 47, 4800, 6600, 4896, 1);  // line period 70
  struct Case {
    uint32_t source, output;
    bool repeat;
  };
  for (const Case c : {Case{0, 0, false}, Case{68, 68, false}, Case{69, 69, true}, Case{70, 71, false},
                       Case{139, 140, true}, Case{140, 142, false}, Case{6579, 6672, true}, Case{6599, 6693, false}}) {
    SCOPED_TRACE(c.source);
    const Line_Scaler::Mapped_Line m = s.Map_Line(c.source);
    EXPECT_EQ(m.output_line, c.output);
    EXPECT_EQ(m.repeat, c.repeat);
  }
  // An empty image: nothing doubles.
  Line_Scaler empty;
  empty.Configure(47, 47, 47, 47, 0, 0, 96, 1);
  EXPECT_EQ(empty.Map_Line(10).output_line, 10u);
  EXPECT_FALSE(empty.Map_Line(10).repeat);
  std::vector<uint8_t> in(4, 9), out(96, 0);
  EXPECT_EQ(empty.Expand_Columns(in.data(), 4, 0, 4, out.data()).end, 4u);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(out[4], 0);
}

}  // namespace
}  // namespace qv::imaging::raster_line_scaler_test
