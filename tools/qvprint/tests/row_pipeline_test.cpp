// The worker-made lines arrive in order, identical to the canvas's own; a
// line the image cannot give arrives as its error, after every line before
// it; and a pipeline dropped part way stops its worker. Lines made on the
// caller's thread, as with one thread to run on, arrive alike.
#include "row_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qv::qvprint {
namespace {

RgbImage pattern(uint32_t w, uint32_t h) {
  RgbImage img;
  img.width = w;
  img.height = h;
  for (uint32_t i = 0; i < w * h * 3; ++i) img.pixels.push_back(static_cast<uint8_t>(i * 7 + i / 11));
  return img;
}

class FailingSource final : public ImageSource {
 public:
  FailingSource(const RgbImage& image, uint32_t failAt) : image_(image), failAt_(failAt) {
    width_ = image.width;
    height_ = image.height;
  }
  Status readRow(uint8_t* rgb) override {
    if (next_ == failAt_) return Error{"row " + std::to_string(next_) + " is damaged"};
    std::copy_n(image_.row(next_++), size_t{width_} * 3, rgb);
    return {};
  }

 private:
  const RgbImage& image_;
  uint32_t failAt_;
  uint32_t next_ = 0;
};

const bool kBesideOrNot[] = {true, false};

TEST(RowPipeline, DeliversTheCanvasLinesInOrder) {
  const RgbImage img = pattern(13, 40);
  std::vector<uint8_t> want(21 * 3);
  for (const bool beside : kBesideOrNot) {
    for (std::optional<uint32_t> ring : {std::optional<uint32_t>(1), {2}, {3}, {64}, {}}) {
      SCOPED_TRACE(::testing::Message() << ring.value_or(0) << (beside ? " beside" : " on the caller's thread"));
      PageCanvas reference(img, 21, 50);
      PageCanvas canvas(img, 21, 50);
      RowPipeline lines(canvas, ring, beside);
      EXPECT_EQ(lines.beside(), beside);
      for (uint32_t y = 0; y < 50; ++y) {
        reference.renderRow(y, want.data());
        Expected<const uint8_t*> line = lines.next();
        ASSERT_TRUE(line) << line.error();
        ASSERT_TRUE(std::equal(want.begin(), want.end(), *line)) << "line " << y;
      }
      EXPECT_FALSE(lines.next());
    }
  }
}

// Runs of lines come packed where they lie, the last one short; a run that
// would wrap round the ring is refused, not torn.
TEST(RowPipeline, RunsOfLinesLieTogetherInARingOfWholeRuns) {
  const RgbImage img = pattern(13, 40);
  const size_t lineBytes = 21 * 3;
  struct Case {
    uint32_t ring, run;
  };
  for (const Case c : {Case{8, 4}, Case{12, 4}, Case{8, 8}, Case{4, 1}, Case{64, 16}}) {
    SCOPED_TRACE(std::to_string(c.ring) + " lines, runs of " + std::to_string(c.run));
    PageCanvas reference(img, 21, 50);
    PageCanvas canvas(img, 21, 50);
    RowPipeline lines(canvas, c.ring);
    std::vector<uint8_t> want(lineBytes);
    for (uint32_t first = 0; first < 50; first += c.run) {
      Expected<const uint8_t*> run = lines.next(c.run);
      ASSERT_TRUE(run) << run.error();
      for (uint32_t y = first; y < std::min(first + c.run, 50u); ++y) {
        reference.renderRow(y, want.data());
        ASSERT_TRUE(std::equal(want.begin(), want.end(), *run + (y - first) * lineBytes)) << "line " << y;
      }
    }
    EXPECT_FALSE(lines.next(c.run));
  }
  PageCanvas canvas(img, 21, 50);
  RowPipeline lines(canvas, 8);
  ASSERT_TRUE(lines.next(3));
  ASSERT_TRUE(lines.next(3));
  Expected<const uint8_t*> torn = lines.next(3);
  ASSERT_FALSE(torn);
  EXPECT_EQ(torn.error(), "lines 6 to 8 do not lie together in a ring of 8");
}

TEST(RowPipeline, AFailedLineArrivesAfterTheLinesBeforeIt) {
  const RgbImage img = pattern(13, 40);
  for (const bool beside : kBesideOrNot) {
    SCOPED_TRACE(beside ? "beside" : "on the caller's thread");
    FailingSource source(img, 20);
    PageCanvas canvas(source, 13, 40);  // same size: line y needs source row y
    RowPipeline lines(canvas, 4, beside);
    for (uint32_t y = 0; y < 20; ++y) ASSERT_TRUE(lines.next()) << y;
    Expected<const uint8_t*> failed = lines.next();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "row 20 is damaged");

    // A run with the failed line in it is the failure, after the runs before it.
    FailingSource again(img, 20);
    PageCanvas runs(again, 13, 40);
    RowPipeline byRuns(runs, 16, beside);
    ASSERT_TRUE(byRuns.next(8));
    ASSERT_TRUE(byRuns.next(8));
    failed = byRuns.next(8);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "row 20 is damaged");
    EXPECT_FALSE(byRuns.next(8));
  }
}

// Rows read ahead arrive as the source gives them, its failure included.
TEST(RowPipeline, APrefetchedSourceGivesTheSourcesRowsAndFailure) {
  const RgbImage img = pattern(13, 40);
  for (const bool beside : kBesideOrNot) {
    SCOPED_TRACE(beside ? "beside" : "on the caller's thread");
    FailingSource source(img, 30);
    PrefetchedSource ahead(source, 3, beside);
    EXPECT_EQ(ahead.width(), 13u);
    EXPECT_EQ(ahead.height(), 40u);
    std::vector<uint8_t> row(13 * 3);
    for (uint32_t y = 0; y < 30; ++y) {
      ASSERT_TRUE(ahead.readRow(row.data())) << y;
      EXPECT_TRUE(std::equal(row.begin(), row.end(), img.row(y))) << y;
    }
    Status failed = ahead.readRow(row.data());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "row 30 is damaged");
  }
}

TEST(RowPipeline, StopsItsWorkerWhenDroppedPartWay) {
  const RgbImage img = pattern(13, 400);
  PageCanvas canvas(img, 13, 400);
  {
    RowPipeline lines(canvas, 2);
    ASSERT_TRUE(lines.next());
  }  // the worker waits on a full ring: the destructor must wake and join it
  SUCCEED();
}

}  // namespace
}  // namespace qv::qvprint
