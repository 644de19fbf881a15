// Pages of the colour-and-black three-group head (models rn and rt, one
// formatter) through FCStartDoc ... FCEndDoc with the real protocol-A2
// writer, read back by the decoder: at every resolution, print mode and
// media the decoded dots are exactly those that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "three_group_page.h"

namespace qv {
namespace {

using namespace three_group_pages;

constexpr BYTE kPhoto = 2;

decode::DecodeSettings settingsFor(ModelId m, const PageCase& c) {
  decode::DecodeSettings s;
  s.model = &model(m);
  s.resolutionCode = c.resolution;
  s.mediaTypeClass = c.mediaType;
  return s;
}

TEST(RnRtPages, DecodeToTheDotsThatWentIn) {
  struct Case {
    ModelId model;
    PageCase page;
  };
  const Case cases[] = {
      {ModelId::rt, {"300 black", 0, 0, 1, 1, 0, 10}},
      {ModelId::rn, {"300 colour", 0, 0, 3, 1, 0, 11}},
      {ModelId::rt, {"300 colour and black", 0, 0, 4, 1, 0, 12}},
      {ModelId::rn, {"600 black", 2, 0, 1, 1, 1, 10}},
      {ModelId::rt, {"600 colour", 2, 0, 3, 1, 1, 11}},
      {ModelId::rn, {"600 colour and black", 2, 0, 4, 1, 1, 12}},
      {ModelId::rt, {"600 colour and black, photo", 2, 0, 4, 1, 1, 12, 8, 1, false, kPhoto}},
      {ModelId::rn, {"600 black, photo", 2, 0, 1, 1, 1, 10, 8, 1, false, kPhoto}},
      {ModelId::rt, {"600 two-bit colour", 2, 0, 3, 2, 1, 13}},
      {ModelId::rn, {"600 two-bit colour and black", 2, 0, 4, 2, 1, 14}},
      {ModelId::rt, {"600 colour and black on media 1", 2, 1, 4, 1, 1, 12}},
      {ModelId::rn, {"600 black on coated media", 2, 2, 1, 1, 1, 10}},
      {ModelId::rt, {"600 colour on coated media", 2, 2, 3, 1, 1, 11}},
      {ModelId::rn, {"600 two-bit colour on coated media", 2, 2, 3, 2, 1, 13}},
      {ModelId::rt, {"600 two-bit colour and black on media 3", 2, 3, 4, 2, 1, 14}},
      {ModelId::rn, {"1200 black", 3, 0, 1, 1, 2, 10}},
      {ModelId::rt, {"1200 colour", 4, 0, 3, 1, 2, 11}},
      {ModelId::rn, {"1200 colour and black on coated media", 4, 2, 4, 1, 2, 12}},
      {ModelId::rt, {"2400 black", 5, 0, 1, 1, 4, 10}},
      {ModelId::rn, {"2400 colour", 5, 0, 3, 1, 4, 11}},
      {ModelId::rt, {"2400 colour and black", 5, 0, 4, 1, 4, 12}},
      {ModelId::rn, {"600 colour held back", 2, 0, 4, 1, 1, 12, 5}},
      {ModelId::rt, {"1200 black held back", 4, 0, 4, 1, 2, 12, 11}},
      {ModelId::rn, {"300 colour and black raw", 0, 0, 4, 1, 0, 12, 8, 0}},
      {ModelId::rt, {"2400 colour and black raw", 5, 0, 4, 1, 4, 12, 8, 0}},
      // Their black swaths split in two passes.
      {ModelId::rn, {"600 solid black", 2, 0, 1, 1, 1, 10, 8, 1, true}},
      {ModelId::rt, {"300 solid colour and black raw", 0, 0, 4, 1, 0, 12, 8, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(model(c.model).prefix) + " " + c.page.name);
    const Printed printed = printPage(model(c.model), c.page, 11);
    const decode::DecodeResult result = decode::decodeStream(printed.stream, settingsFor(c.model, c.page));
    ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
    ASSERT_EQ(result.job.pages.size(), 1u);
    EXPECT_TRUE(result.job.endedNormally);
    EXPECT_EQ(result.job.pages[0].printModeCode, c.page.mode);
    expectSameDots(c.page, printed, result.job.pages[0]);
  }
}

// Two-pass checker modes: each row's first pass takes the checker phase of
// the row alone, however many swaths the page printed before it.
TEST(RnRtPages, EveryRowStartsOnTheCheckerPhaseOfItsOwnRow) {
  for (ModelId m : {ModelId::rn, ModelId::rt}) {
    SCOPED_TRACE(model(m).prefix);
    expectCheckerPhaseOfTheRowAlone(model(m), {"600 solid colour, photo", 2, 0, 3, 1, 1, 11, 8, 1, true, kPhoto});
  }
}

// While the page ends every pass prints, without asking whether the black
// pen's rows fit its step: the last black swath of a 300-dpi page prints
// where the drain brought the head, not a step further as on tables that
// ask; every dot still prints, and the swaths before are the same.
TEST(RnRtPages, EveryPassPrintsAtThePageEnd) {
  const PageCase page{"300 black", 0, 0, 1, 1, 0, 10};
  ModelDescriptor asking = model(ModelId::rt);
  asking.formatter.endPagePrintsEveryPass = false;
  std::vector<int32_t> rows[2];
  for (int rule = 0; rule < 2; ++rule) {
    SCOPED_TRACE(rule ? "every pass" : "asking the step");
    const Printed printed = printPage(rule ? model(ModelId::rt) : asking, page, 1);
    const decode::DecodeResult result = decode::decodeStream(printed.stream, settingsFor(ModelId::rt, page));
    ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
    ASSERT_EQ(result.job.pages.size(), 1u);
    expectSameDots(page, printed, result.job.pages[0]);
    for (const decode::SwathRecord& s : result.job.pages[0].swaths) rows[rule].push_back(s.planningRow);
  }
  ASSERT_EQ(rows[1].size(), rows[0].size());
  ASSERT_GT(rows[1].size(), 1u);
  EXPECT_TRUE(std::equal(rows[1].begin(), rows[1].end() - 1, rows[0].begin()));
  EXPECT_LT(rows[1].back(), rows[0].back());
}

// Offsets of the units of a real stream after its resident-program block:
// the first of each command, and where raster data starts.
struct Landmarks {
  size_t firstUnit = 0, printSwath = 0, rasterBlock = 0, dotsFired = 0;
};
Landmarks landmarksOf(const Bytes& s) {
  constexpr size_t kHeader = 32, kUnit = 8;
  Landmarks l;
  const size_t block = size_t{s[kHeader + kUnit + 4]} << 24 | size_t{s[kHeader + kUnit + 5]} << 16 |
                       size_t{s[kHeader + kUnit + 6]} << 8 | s[kHeader + kUnit + 7];
  l.firstUnit = kHeader + kUnit + 8 + block + 4;
  for (size_t at = l.firstUnit; at + kUnit <= s.size();) {
    const uint8_t cmd = s[at + 1];
    if ((cmd == 0x40 || cmd == 0x41) && !l.printSwath) l.printSwath = at;
    if (cmd == 0x80 && !l.dotsFired) l.dotsFired = at;
    if (cmd == 0x43) {
      if (!l.rasterBlock) l.rasterBlock = at;
      at += size_t{s[at + 2]} << 16 | size_t{s[at + 3]} << 8 | s[at + 4];
    }
    at += kUnit;
  }
  return l;
}

// Damage to a real stream is reported with its reason, never read past.
TEST(RnRtPages, DamagedStreamsFailWithTheirReason) {
  const PageCase page{"600 colour and black", 2, 0, 4, 1, 1, 12};
  const Bytes good = printPage(model(ModelId::rn), page, 3).stream;
  const decode::DecodeSettings settings = settingsFor(ModelId::rn, page);
  ASSERT_TRUE(decode::decodeStream(good, settings));
  const Landmarks at = landmarksOf(good);
  ASSERT_GT(at.printSwath, 0u);
  ASSERT_GT(at.rasterBlock, at.printSwath);
  ASSERT_GT(at.dotsFired, 0u);
  // A unit's checksum follows its bytes.
  auto resum = [](Bytes& b, size_t unit) {
    uint8_t sum = 0;
    for (size_t i = 1; i < 7; ++i) sum = static_cast<uint8_t>(sum + b[unit + i]);
    b[unit + 7] = sum;
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "no start-of-document unit"},
      {"cut inside the page header", [](Bytes& b) { b.resize(20); }, "stream ends inside a page header"},
      {"cut inside the download block", [](Bytes& b) { b.resize(1000); }, "download block announces"},
      {"cut inside a unit", [&](Bytes& b) { b.resize(at.firstUnit + 3); }, "stream ends inside a command unit"},
      {"cut inside the raster data", [&](Bytes& b) { b.resize(at.rasterBlock + 9); }, "inside a raster block's data"},
      {"checksum", [&](Bytes& b) { ++b[at.printSwath + 7]; }, "has checksum"},
      {"mode bytes of another print mode", [](Bytes& b) { b[12] = 3; }, "do not belong to print-mode code 12"},
      {"print-mode code beyond the model's", [](Bytes& b) { b[8] = 15; }, "print-mode code 15 is outside 10..14"},
      {"vertical adjustment beyond the range", [](Bytes& b) { b[24] = 15; }, "vertical adjustment 15"},
      {"group count beyond the data",
       [&](Bytes& b) { b[at.printSwath + 3] = 0xFF, resum(b, at.printSwath); }, "groups"},
      {"group width of another pen",
       [&](Bytes& b) { b[at.printSwath + 2] ^= 0x10, resum(b, at.printSwath); }, "disagree with the"},
      {"start off the dot grid",
       [&](Bytes& b) { ++b[at.rasterBlock + 6], resum(b, at.rasterBlock); }, "off the 600-dpi dot grid"},
      {"dots-fired channel of no pen", [&](Bytes& b) { b[at.dotsFired + 2] = 5, resum(b, at.dotsFired); },
       "dots-fired channel 5"},
      {"unknown command", [&](Bytes& b) { b[at.printSwath + 1] = 0x55, resum(b, at.printSwath); },
       "unknown command 0x55"},
      {"bytes after the end of the document", [](Bytes& b) { b.push_back(0x1B); }, "follow the end-of-document"},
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
  cut.resize(at.rasterBlock + 9);
  const decode::DecodeResult stopped = decode::decodeStreamPages(cut, settings, [&](decode::DecodedPage&) {
    ++pages;
    return false;
  });
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(stopped.error.message.find("inside a raster block's data"), std::string::npos) << stopped.error.message;
}

}  // namespace
}  // namespace qv
