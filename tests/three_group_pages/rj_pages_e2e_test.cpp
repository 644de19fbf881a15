// Pages of the three-group family-B model through FCStartDoc ... FCEndDoc
// with the real protocol-B2 writer, read back by the decoder: at every
// resolution code the decoded dots are exactly those that went in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "three_group_page.h"

namespace qv {
namespace {

using namespace three_group_pages;

TEST(RjPages, DecodeToTheDotsThatWentIn) {
  const PageCase cases[] = {
      {"300 black", 0, 0, 1, 1, 0, 10},
      {"300 colour and black", 0, 0, 4, 1, 0, 12},
      {"300 colour held back", 0, 0, 4, 1, 0, 12, 5},
      {"300 six colours", 0, 0, 6, 1, 0, 15},
      {"600 colour", 2, 0, 3, 1, 1, 11},
      {"600 colour and black", 2, 0, 4, 1, 1, 12},
      {"600 colour and black on coated media", 2, 2, 4, 1, 1, 12},
      {"600 black held back", 2, 0, 4, 1, 1, 12, 11},
      {"600 two-bit colour", 2, 0, 3, 2, 1, 13},
      {"600 two-bit colour and black on coated media", 2, 2, 4, 2, 1, 14},
      {"600 two-bit six colours", 2, 0, 6, 2, 1, 20},
      {"600 two-bit six colours, photo held back", 2, 2, 6, 2, 1, 20, 13},
      {"1200 black", 3, 0, 1, 1, 2, 10},
      {"1200 colour and black", 4, 0, 4, 1, 2, 12},
      {"1200 colour on coated media", 4, 2, 3, 1, 2, 11},
      {"1200 six colours", 4, 0, 6, 1, 2, 15},
      {"2400 colour and black", 5, 0, 4, 1, 4, 12},
      {"2400 colour", 5, 0, 3, 1, 4, 11},
      {"300 colour and black raw", 0, 0, 4, 1, 0, 12, 8, 0},
      {"1200 colour and black raw", 4, 0, 4, 1, 2, 12, 8, 0},
      // Their black swaths split in two passes.
      {"600 solid black", 2, 0, 1, 1, 1, 10, 8, 1, true},
      {"600 solid black raw", 2, 0, 1, 1, 1, 10, 8, 0, true},
      {"300 solid colour and black", 0, 0, 4, 1, 0, 12, 8, 1, true},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed printed = printPage(model(ModelId::rj), c, 7);
    decode::DecodeSettings settings;
    settings.model = &model(ModelId::rj);
    settings.resolutionCode = c.resolution;
    settings.mediaTypeClass = c.mediaType;
    const decode::DecodeResult result = decode::decodeStream(printed.stream, settings);
    ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
    ASSERT_EQ(result.job.pages.size(), 1u);
    EXPECT_TRUE(result.job.endedNormally);
    EXPECT_EQ(result.job.pages[0].printModeCode, c.mode);
    expectSameDots(c, printed, result.job.pages[0]);
  }
}

// Two-pass checker modes: each row's first pass takes the checker phase of
// the row alone, however many swaths the page printed before it.
TEST(RjPages, EveryRowStartsOnTheCheckerPhaseOfItsOwnRow) {
  constexpr BYTE kPhoto = 2;
  expectCheckerPhaseOfTheRowAlone(model(ModelId::rj), {"600 solid colour, photo", 2, 0, 3, 1, 1, 11, 8, 1, true, kPhoto});
}

// Single-pass modes step over blank head rows also where the step runs past
// the page's lines: a page whose only lines are its last 30 takes one more
// blank step of 4 rows before its swaths than the same tables stopping at
// the page lines would take, and still prints every dot.
TEST(RjPages, BlankStepsGoPastThePageLines) {
  const PageCase page{"300 colour, the last lines only", 0, 0, 3, 1, 0, 11};
  const LineMaker lastLines = [](DWORD y, DWORD count, DWORD rowBytes) {
    Line line;
    if (y + 30 < count) return line;
    line.end = rowBytes;
    line.planes.assign(3, Bytes(rowBytes, 0x11));
    return line;
  };
  ModelDescriptor stopping = model(ModelId::rj);
  stopping.formatter.blankStepsIgnorePageLines = false;
  std::vector<int32_t> rows[2];
  for (int rule = 0; rule < 2; ++rule) {
    SCOPED_TRACE(rule ? "past the page lines" : "stopping at the page lines");
    const Printed printed = printLines(rule ? model(ModelId::rj) : stopping, page, lastLines);
    decode::DecodeSettings settings;
    settings.model = &model(ModelId::rj);
    settings.resolutionCode = page.resolution;
    const decode::DecodeResult result = decode::decodeStream(printed.stream, settings);
    ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
    ASSERT_EQ(result.job.pages.size(), 1u);
    expectSameDots(page, printed, result.job.pages[0]);
    for (const decode::SwathRecord& s : result.job.pages[0].swaths) rows[rule].push_back(s.planningRow);
  }
  ASSERT_EQ(rows[1].size(), rows[0].size());
  ASSERT_FALSE(rows[1].empty());
  for (size_t i = 0; i < rows[1].size(); ++i) EXPECT_EQ(rows[1][i], rows[0][i] + 4) << "swath " << i;
}

// Damage to a real stream is reported with its reason, never read past.
TEST(RjPages, DamagedStreamsFailWithTheirReason) {
  const PageCase page{"600 colour and black", 2, 0, 4, 1, 1, 12};
  const Bytes good = printPage(model(ModelId::rj), page, 3).stream;
  decode::DecodeSettings settings;
  settings.model = &model(ModelId::rj);
  settings.resolutionCode = page.resolution;
  ASSERT_TRUE(decode::decodeStream(good, settings));
  // A page whose set-up failed sends only its set-up's end and its own end.
  Bytes withFailedPage = good;
  const Bytes failedPage = {0x1B, 0x2A, 0x07, 0x63, 0x1B, 0x2A, 0x07, 0x65};
  withFailedPage.insert(withFailedPage.end() - 8, failedPage.begin(), failedPage.end());
  const decode::DecodeResult afterFailed = decode::decodeStream(withFailedPage, settings);
  ASSERT_TRUE(afterFailed) << afterFailed.error.message;
  EXPECT_EQ(afterFailed.job.pages.size(), 1u);
  // The first swath command and its length.
  size_t swath = 0;
  for (size_t i = 28; i + 3 < good.size(); ++i)
    if (good[i] == 0x1B && good[i + 1] == 0x2A && good[i + 2] == 0x24) {
      swath = i;
      break;
    }
  ASSERT_GT(swath, 0u);
  const size_t swathLength = size_t{good[swath + 3]} << 24 | size_t{good[swath + 4]} << 16 |
                             size_t{good[swath + 5]} << 8 | good[swath + 6];
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"cut inside the page header", [](Bytes& b) { b.resize(20); }, "stream ends inside a page header"},
      {"cut inside a swath", [&](Bytes& b) { b.resize(swath + swathLength - 1); }, "stream ends inside a swath"},
      {"swath shorter than its header", [&](Bytes& b) { b[swath + 6] = 10, b[swath + 5] = b[swath + 4] = 0; },
       "below its 34-byte header"},
      {"group bytes of another pen", [&](Bytes& b) { b[swath + 10] = 26; }, "-byte groups"},
      {"group count beyond the data", [&](Bytes& b) { b[swath + 13] = 0xFF; }, "cannot hold the flag words"},
      {"unknown direction", [&](Bytes& b) { b[swath + 8] = 3; }, "direction 3"},
      {"mode values of no print mode", [](Bytes& b) { b[12] = 2; }, "name no print mode"},
      {"sheet of no columns", [](Bytes& b) { b[14] = b[15] = 0; }, "line of 0 dots"},
      {"swath start left of the margin", [&](Bytes& b) { b[swath + 15] = b[swath + 16] = 0; }, "left of the margin"},
      {"unknown command class", [&](Bytes& b) { b[swath + 2] = 0x55; }, "unknown command class 0x55"},
      {"bytes after the end of the document", [](Bytes& b) { b.push_back(0x1B); }, "follow the end of the document"},
      {"page without its end", [](Bytes& b) { b.erase(b.end() - 12, b.end() - 8); }, "no end-of-page command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    const decode::DecodeResult r = decode::decodeStream(b, settings);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.message.find(c.reason), std::string::npos) << r.error.message;
  }
  decode::DecodeSettings otherGrid = settings;
  otherGrid.resolutionCode = 3;
  EXPECT_NE(decode::decodeStream(good, otherGrid).error.message.find("resolution code 3 is not one"),
            std::string::npos);
  // A receiver that stops takes the page it was given; the stream's own
  // fault is kept over the receiver's stop.
  size_t pages = 0;
  Bytes cut = good;
  cut.resize(swath + swathLength - 1);
  const decode::DecodeResult stopped = decode::decodeStreamPages(cut, settings, [&](decode::DecodedPage&) {
    ++pages;
    return false;
  });
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(stopped.error.message.find("stream ends inside a swath"), std::string::npos) << stopped.error.message;
}

}  // namespace
}  // namespace qv
