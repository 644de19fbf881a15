#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "../word_group_expander.h"
#include "decode/decoder.h"
#include "formatter/compression.h"
#include "support/job_builder_b.h"

namespace qv::decode::protocol_b_test {
namespace {

using testing::Bytes;
using testing::Dot;
using testing::JobBuilderB;
using testing::JobSettingsB;
using testing::SwathSpecB;

std::set<Dot> decodedDots(const DecodedPage& p) {
  std::set<Dot> out;
  for (size_t ink = 0; ink < kInkCount; ++ink) {
    const DotPlane& pl = p.planes[ink];
    for (uint32_t r = 0; r < pl.rows(); ++r)
      for (uint32_t c = 0; c < pl.columns(); ++c)
        if (pl.test(r, c)) out.insert({static_cast<Ink>(ink), int32_t(r), int32_t(c)});
  }
  return out;
}

struct RoundTrip {
  const char* name;
  JobSettingsB settings;
  std::vector<SwathSpecB> swaths;
};

// Both pens and directions down the page at every grid, with the alignment
// values away from their centres so every correction is undone.
constexpr int kNozzleDpi = 600;

const RoundTrip kRoundTrips[] = {
    {"600 dpi", {1, 17}, {{1, 200, 1}, {2, 230, 2}, {1, 260, 2}, {2, 400, 1}}},
    {"600 dpi, alignment off centre, source 2, raw",
     {.resolutionCode = 1, .printModeCode = 17, .leftMargin = 75, .topMargin = 60, .colourBidi = 8, .monoBidi = 13,
      .horizontal = 10, .vertical = 10, .skewAdjust = 0, .mediaSource = 2, .compress = false},
     {{1, 200, 2}, {2, 230, 2}, {1, 500, 1}}},
    {"300 dpi, black held back",
     {.resolutionCode = 0, .printModeCode = 12, .vertical = 11, .lineBytes = 300},
     {{1, 200, 1}, {2, 230, 2}, {1, 400, 2}}},
    {"300 dpi, colour held back", {.resolutionCode = 0, .printModeCode = 12, .vertical = 3, .lineBytes = 300},
     {{1, 200, 2}, {2, 230, 1}}},
    {"1200 dpi, both sub-rows, windows moved",
     {.resolutionCode = 2, .printModeCode = 17, .vertical = 3, .lineBytes = 1200},
     {{1, 300, 1, 0}, {1, 335, 2, 1}, {2, 374, 2, 1}, {2, 409, 1, 0}}},
    {"1200 paired", {.resolutionCode = 3, .printModeCode = 17, .lineBytes = 1200}, {{1, 200, 2, 1}, {2, 275, 1}}},
    {"2400 paired, media 2",
     {.resolutionCode = 7, .printModeCode = 16, .mediaType = 2, .lineBytes = 2400},
     {{1, 200, 1, 3}, {1, 219, 2, 2}}},
    {"2400", {.resolutionCode = 8, .printModeCode = 17, .skewAdjust = 5, .lineBytes = 2400},
     {{1, 300, 1, 1}, {2, 317, 2, 3}, {1, 338, 2, 0}}},
    {"2400, media 2: the colour pen keeps its place",
     {.resolutionCode = 8, .printModeCode = 17, .mediaType = 2, .lineBytes = 2400},
     {{1, 300, 1, 1}, {2, 317, 2, 3}, {1, 338, 1, 0}}},
};

TEST(ProtocolB, WriterStreamsDecodeToTheirDots) {
  std::mt19937 rng(11);
  for (const RoundTrip& t : kRoundTrips) {
    SCOPED_TRACE(t.name);
    JobBuilderB b(t.settings);
    std::vector<std::set<Dot>> dots;
    std::set<Dot> all;
    for (const SwathSpecB& s : t.swaths) {
      dots.push_back(b.randomDots(s, rng, 400));
      all.insert(dots.back().begin(), dots.back().end());
    }
    ASSERT_GT(all.size(), 200u * t.swaths.size());
    const Bytes stream = b.build(t.swaths, dots);
    const DecodeResult r = decodeStream(stream, b.settings());
    ASSERT_TRUE(r.ok) << r.error.offset << ": " << r.error.message;
    EXPECT_TRUE(r.job.endedNormally);
    ASSERT_EQ(r.job.pages.size(), 1u);
    const DecodedPage& p = r.job.pages[0];
    EXPECT_EQ(p.dotsOffPage, 0u);
    EXPECT_EQ(decodedDots(p), all);
    ASSERT_EQ(p.swaths.size(), t.swaths.size());
    for (size_t i = 0; i < t.swaths.size(); ++i) {
      EXPECT_EQ(p.swaths[i].planningRow, t.swaths[i].row);
      EXPECT_EQ(p.swaths[i].direction, t.swaths[i].direction);
      EXPECT_EQ(p.swaths[i].compressed, t.settings.compress);
      const int32_t subRows = std::max(1, p.dotsAcrossPerInch / kNozzleDpi);  // of a line at this grid
      EXPECT_EQ((p.swaths[i].column % subRows + subRows) % subRows, t.swaths[i].subRow);
    }
  }
}

// The decoder's own expander reads what the formatter's coder writes.
TEST(ProtocolB, WordGroupsExpandBackToTheBlock) {
  std::mt19937 rng(5);
  for (uint8_t dir : {1, 2}) {
    for (int kind = 0; kind < 3; ++kind) {
      Bytes raw(120 * 40);
      for (size_t w = 0; w < raw.size() / 4; ++w) {
        const uint32_t v = kind == 0 ? (rng() % 4 ? 0 : rng()) : kind == 1 ? (w / 7) * 0x01010101u : rng() % 3;
        std::memcpy(raw.data() + 4 * w, &v, 4);
      }
      Bytes coded(40000);
      coded.resize(formatter::compressWordGroups(coded, raw, uint16_t(raw.size()), dir));
      if (coded.empty()) continue;  // did not shrink
      Bytes back(raw.size());
      const WordExpandOutcome e = expandWordGroupCoding(coded, dir == 2, back);
      ASSERT_TRUE(e.ok) << e.error;
      EXPECT_EQ(back, raw) << int(dir) << " " << kind;
    }
  }
  Bytes zeros(120, 0xEE);
  EXPECT_TRUE(expandWordGroupCoding(Bytes{0xFF, 0xFF, 0xFF, 0xBF}, false, zeros).ok);
  EXPECT_EQ(zeros, Bytes(120, 0));
}

TEST(ProtocolB, DamagedWordGroupsAreRefused) {
  struct Case {
    const char* name;
    Bytes coded;
    size_t outBytes;
  };
  const Case cases[] = {
      {"not whole words", {0xFF, 0xFF, 0xFF}, 120},
      {"literal missing", {0xFC, 0xFF, 0xFF, 0xBF, 1, 2, 3, 4}, 120},
      {"bit 30 set", {0xFF, 0xFF, 0xFF, 0xFF}, 120},
      {"repeat mode repeats word 0", {0x01, 0, 0, 0}, 120},
      {"words left over", {0xFF, 0xFF, 0xFF, 0xBF, 0, 0, 0, 0}, 120},
      {"second group missing", {0xFF, 0xFF, 0xFF, 0xBF}, 240},
      {"not whole groups", {0xFF, 0xFF, 0xFF, 0xBF}, 100},
  };
  for (const Case& c : cases) {
    Bytes out(c.outBytes);
    for (bool r2l : {false, true}) EXPECT_FALSE(expandWordGroupCoding(c.coded, r2l, out).ok) << c.name;
  }
}

// One black swath at 600 dpi; the faults below are made in its bytes.
struct Sample {
  JobBuilderB b{JobSettingsB{}};
  Bytes stream;
  Sample() {
    std::mt19937 rng(3);
    const std::vector<SwathSpecB> swaths{{2, 200, 1}};
    stream = b.build(swaths, {b.randomDots(swaths[0], rng, 200)});
  }
  // Offset of the first occurrence of these bytes.
  size_t find(std::initializer_list<uint8_t> lead) const {
    return static_cast<size_t>(std::search(stream.begin(), stream.end(), lead.begin(), lead.end()) - stream.begin());
  }
};

TEST(ProtocolB, MalformedStreamsNameTheFault) {
  struct Case {
    const char* name;
    std::function<void(Bytes&, const Sample&)> damage;
    int32_t resolution;
    std::string want;  // part of the message
  };
  const Case cases[] = {
      {"unknown resolution code", [](Bytes&, const Sample&) {}, 4, "resolution code 4"},
      {"raw length past the block limit",
       [](Bytes& s, const Sample& x) {
         const size_t at = x.find({0x1B, 0x2A, 0x14, 0x01});
         s[at + 10] = 0xFF, s[at + 11] = 0xF0;
       },
       1, "raw bytes"},
      {"block cut short", [](Bytes& s, const Sample& x) { s.resize(x.find({0x1B, 0x2A, 0x14, 0x01}) + 40); }, 1,
       "stream ends inside a raster block"},
      {"unknown class", [](Bytes& s, const Sample& x) { s[x.find({0x1B, 0x2A, 0x14, 0x02}) + 2] = 0x44; }, 1,
       "class 0x44"},
      {"no page header", [](Bytes& s, const Sample&) { s.erase(s.begin(), s.begin() + 38); }, 1,
       "before the first page header"},
      {"block count over fifteen", [](Bytes& s, const Sample& x) { s[x.find({0x1B, 0x2A, 0x14, 0x00}) + 74] = 16; }, 1,
       "more than 15"},
      {"bytes after the end", [](Bytes& s, const Sample&) { s.push_back(0); }, 1, "follow the end"},
      {"media-type class other than the settings'",
       [](Bytes& s, const Sample& x) { s[x.find({0x1B, 0x2A, 0x14, 0x00}) + 35] = 2; }, 1,
       "media-type class 2 is not the 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample x;
    Bytes s = x.stream;
    c.damage(s, x);
    DecodeSettings set = x.b.settings();
    set.resolutionCode = c.resolution;
    const DecodeResult r = decodeStream(s, set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find(c.want), std::string::npos) << r.error.message;
  }
}

TEST(ProtocolB, DotsBeyondTheSheetNameTheirPageAndRow) {
  JobSettingsB j;
  j.pageLines = 100;  // the swath below prints far lower
  JobBuilderB b(j);
  std::mt19937 rng(4);
  const std::vector<SwathSpecB> swaths{{2, 400, 1}};
  const Bytes s = b.build(swaths, {b.randomDots(swaths[0], rng, 50)});
  const DecodeResult r = decodeStream(s, b.settings());
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.message.find("page 1: black dot at row"), std::string::npos) << r.error.message;
}

// A receiver that stops the decoding must not hide the stream's own fault.
TEST(ProtocolB, StreamFaultWinsOverTheReceiversStop) {
  Sample x;
  Bytes s = x.stream;
  s.resize(s.size() - 3);  // the end of the document cut short
  const DecodeResult r = decodeStreamPages(s, x.b.settings(), [](DecodedPage&) { return false; });
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.message.find("end of the document"), std::string::npos) << r.error.message;
  // Without a fault of its own the stop is the error.
  const DecodeResult stopped = decodeStreamPages(x.stream, x.b.settings(), [](DecodedPage&) { return false; });
  EXPECT_NE(stopped.error.message.find("stopped"), std::string::npos) << stopped.error.message;
}

TEST(ProtocolB, AbortedJobHasNoEndOfDocument) {
  JobBuilderB b{JobSettingsB{}};
  const Bytes s = b.build({}, {}, true);
  const DecodeResult r = decodeStream(s, b.settings());
  ASSERT_TRUE(r.ok) << r.error.message;
  EXPECT_FALSE(r.job.endedNormally);
  ASSERT_EQ(r.job.pages.size(), 1u);
  EXPECT_TRUE(r.job.pages[0].swaths.empty());
}

}  // namespace
}  // namespace qv::decode::protocol_b_test
