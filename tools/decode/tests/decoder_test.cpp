#include "decode/decoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>

#include "formatter/protocol_a.h"
#include "support/job_builder.h"

namespace qv::decode {
namespace {

using testing::Bytes;
using testing::Dot;
using testing::JobBuilder;
using testing::JobSettings;
using testing::SwathSpec;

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
  JobSettings settings;
  std::vector<SwathSpec> swaths;
};

// Colour swaths of the three groups and second-pen swaths, both directions,
// advancing down the page, on every printer id and several resolutions.
const RoundTrip kRoundTrips[] = {
    {"600 dpi CMYK, id 0",
     {ModelId::kf, 0, 1, 12},
     {{1, 250, 1}, {2, 250, 2}, {1, 314, 2}, {2, 378, 1}, {1, 600, 1}}},
    {"600 dpi CMYK raw, id 0, margins and alignment",
     {ModelId::kf, 0, 1, 12, 12, 30, 13, 8, 4, 3, false, {}, false},
     {{1, 250, 2}, {2, 260, 1}, {1, 300, 1}, {2, 420, 2}}},
    {"1200 dpi sub-rows, id 1",
     {ModelId::kf, 1, 2, 12, 6, 10, 9, 12, 10, 10},
     {{1, 500, 1, 0}, {1, 529, 2, 1}, {2, 564, 1, 0}, {1, 600, 2, 1}, {2, 640, 2, 1}}},
    {"2400 dpi sub-rows, id 2, second pen held back",
     {ModelId::kd, 2, 4, 12, 3, 3, 11, 9, 7, 11},
     {{1, 500, 1, 3}, {1, 513, 2, 2}, {2, 532, 1, 1}, {1, 545, 1, 0}}},
    {"300 dpi photo pen, id 2",
     {ModelId::kd, 2, 0, 15, 0, 0, 10, 10, 7, 7},
     {{1, 260, 1}, {5, 262, 2}, {1, 324, 2}, {5, 388, 1}}},
    {"600 dpi black only, id 1",
     {ModelId::kd, 1, 1, 10, 20, 0, 10, 14, 2, 7},
     {{2, 300, 2}, {2, 508, 1}, {2, 716, 2}}},
    {"borderless 600 dpi, id 0",
     {ModelId::kf, 0, 1, 12, 0, 0, 10, 10, 7, 7, true, {12, 12, 9, 9}},
     {{1, 250, 1}, {2, 250, 2}, {1, 314, 2}}},
    {"4800 dpi, id 0",
     {ModelId::kf, 0, 9, 11},
     {{1, 400, 1, 7}, {1, 407, 2, 0}, {1, 416, 1, 5}}},
};

TEST(Decoder, PlacesEveryDotOfTheWriterStreamWhereItWasLaid) {
  std::mt19937 rng(2024);
  for (const RoundTrip& rt : kRoundTrips) {
    SCOPED_TRACE(rt.name);
    JobBuilder job(rt.settings);
    std::vector<std::set<Dot>> dots;
    std::set<Dot> all;
    for (const SwathSpec& s : rt.swaths) {
      dots.push_back(job.randomDots(s, rng, 300));
      all.insert(dots.back().begin(), dots.back().end());
    }
    const Bytes stream = job.build(rt.swaths, dots);
    const DecodeResult r = decodeStream(stream, job.settings());
    ASSERT_TRUE(r) << "offset " << r.error.offset << ": " << r.error.message;
    EXPECT_TRUE(r.job.endedNormally);
    ASSERT_EQ(r.job.pages.size(), 1u);
    const DecodedPage& p = r.job.pages[0];
    EXPECT_EQ(p.dotsOffPage, 0u);
    EXPECT_EQ(decodedDots(p), all);
    ASSERT_EQ(p.swaths.size(), rt.swaths.size());
    for (size_t i = 0; i < p.swaths.size(); ++i) {
      EXPECT_EQ(p.swaths[i].planningRow, rt.swaths[i].row) << "swath " << i;
      EXPECT_EQ(p.swaths[i].reportedDots, p.swaths[i].decodedDots) << "swath " << i;
    }
  }
}

TEST(Decoder, ReadsSplitSwathsAsOneSetOfDots) {
  JobSettings settings;
  settings.printModeCode = 12;
  JobBuilder job(settings);
  // A black swath dense enough to be printed in two checkerboard halves.
  const SwathSpec s{2, 300, 1};
  std::set<Dot> dots;
  for (int32_t row : job.nozzleRows(2, 0, 300))
    if (row >= 0)
      for (int32_t x = 0; x < 400; ++x) dots.insert({Ink::Black, row, x});
  const Bytes stream = job.build({s}, {dots});
  const DecodeResult r = decodeStream(stream, job.settings());
  ASSERT_TRUE(r) << r.error.message;
  const DecodedPage& p = r.job.pages[0];
  ASSERT_EQ(p.swaths.size(), 2u) << "printed as two halves";
  EXPECT_EQ(decodedDots(p), dots);
  EXPECT_EQ(p.swaths[0].reportedDots[3], dots.size());
  EXPECT_EQ(p.swaths[0].decodedDots[3] + p.swaths[1].decodedDots[3], dots.size());
}

Bytes smallJob(JobSettings settings = {}, bool abort = false) {
  JobBuilder job(settings);
  std::mt19937 rng(1);
  const std::vector<SwathSpec> swaths = {{1, 250, 1}, {2, 260, 2}};
  std::vector<std::set<Dot>> dots;
  for (const auto& s : swaths) dots.push_back(job.randomDots(s, rng, 50));
  return job.build(swaths, dots, abort);
}

size_t findUnit(const Bytes& s, uint8_t cmd, size_t from = 0) {
  for (size_t i = from; i + 8 <= s.size(); ++i)
    if (s[i] == 0x1B && s[i + 1] == cmd && formatter::protocol_a::unitChecksum(&s[i]) == s[i + 7]) return i;
  return s.size();
}

TEST(Decoder, AbortedJobDecodesWithoutANormalEnd) {
  JobBuilder job({});
  const DecodeResult r = decodeStream(smallJob({}, true), job.settings());
  ASSERT_TRUE(r) << r.error.message;
  EXPECT_FALSE(r.job.endedNormally);
}

TEST(Decoder, RejectsMalformedStreamsWithOffsetAndReason) {
  const JobSettings settings;
  JobBuilder job(settings);
  const Bytes good = smallJob(settings);
  const size_t raster = findUnit(good, 0x46, 65700);
  const size_t select = findUnit(good, 0x21, 65700);
  ASSERT_LT(raster, good.size());
  ASSERT_LT(select, good.size());
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"checksum", [&](Bytes& b) { b[raster + 7] ^= 1; }, "checksum"},
      {"cut inside a unit", [&](Bytes& b) { b.erase(b.end() - 3, b.end()); }, "inside a command unit"},
      {"cut inside raster data", [&](Bytes& b) { b.resize(raster + 12); }, "remain"},
      {"unknown command",
       [&](Bytes& b) {
         b[select + 1] = 0x77;
         b[select + 7] = formatter::protocol_a::unitChecksum(&b[select]);
       },
       "unknown command"},
      {"trailing bytes", [&](Bytes& b) { b.push_back(0); }, "follow the end-of-document"},
      {"no escape", [&](Bytes& b) { b[32] = 0; }, "expected an escape"},
      {"download block altered", [&](Bytes& b) { b[32 + 8 + 100] ^= 0xFF; }, "download block differs"},
      {"garbage compressed swath",
       [&](Bytes& b) {
         for (size_t i = raster + 8; i < raster + 12; ++i) b[i] = 0;
       },
       "compressed swath"},
      {"empty", [&](Bytes& b) { b.clear(); }, "no start-of-document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    const DecodeResult r = decodeStream(b, job.settings());
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.message.find(c.reason), std::string::npos) << r.error.message;
  }
  DecodeSettings none;
  EXPECT_FALSE(decodeStream(good, none));
  DecodeSettings other = job.settings();
  other.model = &model(ModelId::rh);
  const DecodeResult r = decodeStream(good, other);
  EXPECT_NE(r.error.message.find("no reader"), std::string::npos);
}

TEST(Decoder, SurvivesRandomDamage) {
  const JobSettings settings;
  JobBuilder job(settings);
  const Bytes good = smallJob(settings);
  std::mt19937 rng(77);
  for (int i = 0; i < 300; ++i) {
    Bytes b = good;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // Damage the interesting part: the page's commands and raster data.
      const size_t at = 65700 + rng() % (b.size() - 65700);
      b[at] = uint8_t(rng());
    }
    if (rng() % 3 == 0) b.resize(65700 + rng() % (b.size() - 65700));
    (void)decodeStream(b, job.settings());  // must return, never crash or overrun
  }
}

TEST(Decoder, RendersPagesAsPng) {
  JobBuilder job({});
  const DecodeResult r = decodeStream(smallJob(), job.settings());
  ASSERT_TRUE(r);
  const auto path = std::filesystem::temp_directory_path() / ("decode_test_" + std::to_string(::getpid()) + ".png");
  std::string err;
  ASSERT_TRUE(writePagePng(r.job.pages[0], path.string(), &err)) << err;
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);
  EXPECT_FALSE(writePagePng(r.job.pages[0], "/nonexistent-dir/x.png", &err));
}

}  // namespace
}  // namespace qv::decode
