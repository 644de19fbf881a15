#include "decode/decoder.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/job_builder.h"

namespace qv::decode {
namespace {

using testing::Bytes;
using testing::Dot;
using testing::JobBuilder;
using testing::JobSettings;
using testing::PageSpec;
using testing::SwathSpec;

constexpr size_t kUnitBytes = 8;
constexpr size_t kHeaderBytes = 32;
// The page area of a builder's job: past the header, the start-of-document
// unit and the 65,668-byte resident program.
constexpr size_t kPageArea = kHeaderBytes + kUnitBytes + 65668;

uint8_t unitSum(const uint8_t* u) {
  uint8_t sum = 0;
  for (size_t i = 1; i < 7; ++i) sum = static_cast<uint8_t>(sum + u[i]);
  return sum;
}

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

    // Read without placing dots: the same pages, swaths and machine events, with empty planes.
    auto eventsOf = [&](bool place, DecodeResult* result) {
      std::vector<std::string> events;
      DecodeSettings s = job.settings();
      s.placeDots = place;
      s.events = [&](const MachineEvent& e) { events.push_back(std::to_string(e.offset) + " " + describeEvent(e)); };
      *result = decodeStream(stream, s);
      return events;
    };
    DecodeResult placed, quick;
    EXPECT_EQ(eventsOf(false, &quick), eventsOf(true, &placed));
    ASSERT_TRUE(placed && quick) << quick.error.message;
    EXPECT_TRUE(quick.job.endedNormally);
    ASSERT_EQ(quick.job.pages.size(), 1u);
    EXPECT_TRUE(decodedDots(quick.job.pages[0]).empty());
    ASSERT_EQ(quick.job.pages[0].swaths.size(), p.swaths.size());
    for (size_t i = 0; i < p.swaths.size(); ++i) {
      EXPECT_EQ(quick.job.pages[0].swaths[i].offset, p.swaths[i].offset) << "swath " << i;
      EXPECT_EQ(quick.job.pages[0].swaths[i].reportedDots, p.swaths[i].reportedDots) << "swath " << i;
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
    if (s[i] == 0x1B && s[i + 1] == cmd && unitSum(&s[i]) == s[i + 7]) return i;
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
         b[select + 7] = unitSum(&b[select]);
       },
       "unknown command"},
      {"trailing bytes", [&](Bytes& b) { b.push_back(0); }, "follow the end-of-document"},
      {"no escape", [&](Bytes& b) { b[32] = 0; }, "expected an escape"},
      {"download block altered", [&](Bytes& b) { b[32 + 8 + 100] ^= 0xFF; }, "download block body sums to"},
      {"download block of another model", [&](Bytes& b) { b[32 + 8 + 3] = 'x'; }, "download block is model"},
      {"download block longer than the stream", [&](Bytes& b) { b[32 + 8 + 4] = 0x7F; }, "announces a body"},
      {"sheet of no length", [&](Bytes& b) { b[16] = b[17] = 0; }, "sheet length 0"},

      {"garbage compressed swath",
       [&](Bytes& b) {
         for (size_t i = raster + 8; i < raster + 12; ++i) b[i] = 0;
       },
       "compressed swath: flag word 0x00000000 of group 0 marks no mode"},
      {"empty", [&](Bytes& b) { b.clear(); }, "no start-of-document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    const DecodeResult r = decodeStream(b, job.settings());
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.message.find(c.reason), std::string::npos) << r.error.message;
    // Read without placing its dots, the stream fails the same way.
    DecodeSettings unplaced = job.settings();
    unplaced.placeDots = false;
    const DecodeResult quick = decodeStream(b, unplaced);
    EXPECT_FALSE(quick);
    EXPECT_EQ(quick.error.offset, r.error.offset);
    EXPECT_EQ(quick.error.message, r.error.message);
  }
  DecodeSettings none;
  EXPECT_FALSE(decodeStream(good, none));
  // Every model has a reader; one of another model's printer refuses the stream.
  DecodeSettings other = job.settings();
  other.model = &model(ModelId::rn);
  const DecodeResult r = decodeStream(good, other);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.message.find("malformed page header"), std::string::npos) << r.error.message;
  DecodeSettings unknownGrid = job.settings();
  unknownGrid.resolutionCode = 3;
  EXPECT_NE(decodeStream(good, unknownGrid).error.message.find("resolution code 3 is not one"), std::string::npos);
}

// Where each byte of a well-formed stream belongs: the start of the unit (or
// page header) that owns it, and whether a checksum covers it.
struct ByteOwner {
  size_t unit = 0;
  bool summed = false;
};

std::vector<ByteOwner> owners(const Bytes& s) {
  std::vector<ByteOwner> o(s.size());
  size_t at = 0;
  auto claim = [&](size_t n, bool summed, size_t unit) {
    for (size_t i = 0; i < n && at < s.size(); ++i) o[at++] = {unit, summed};
  };
  while (at < s.size()) {
    const size_t u = at;
    if (s[at + 1] == 0x2F) {
      claim(kHeaderBytes, false, u);
      continue;
    }
    const uint8_t cmd = s[at + 1], p1 = s[at + 2], p2 = s[at + 3];
    const size_t length = size_t(p1 & 0x3F) << 16 | size_t(s[at + 3]) << 8 | s[at + 4];
    claim(kUnitBytes, true, u);
    if (cmd == 0x2A && p1 == 0x80) {
      const size_t body = size_t(s[at + 4]) << 24 | size_t(s[at + 5]) << 16 | size_t(s[at + 6]) << 8 | s[at + 7];
      claim(8 + body + 4, false, u);
    } else if (cmd == 0x65) {
      claim(p2, false, u);
    } else if (cmd == 0x46) {
      claim(length, false, u);
    }
  }
  return o;
}

// Damage to a byte that a checksum covers must be an error at that unit;
// damage elsewhere (raster data, page-start data, unchecked header fields)
// may decode, to other dots, or fail no earlier than the unit that owns it;
// a cut decodes exactly when it falls between units.
TEST(Decoder, ReportsRandomDamageAsACleanErrorOrAPage) {
  for (const bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed swaths" : "raw swaths");
    JobSettings settings;
    settings.compress = compress;
    JobBuilder job(settings);
    const Bytes good = smallJob(settings);
    const std::vector<ByteOwner> own = owners(good);
    ASSERT_EQ(own.size(), good.size());
    std::mt19937 rng(77);
    int errors = 0, decoded = 0;
    for (int i = 0; i < 300; ++i) {
      SCOPED_TRACE(i);
      Bytes b = good;
      std::vector<size_t> edits;
      for (int e = 1 + int(rng() % 3); e > 0; --e) {
        const size_t at = kPageArea + rng() % (b.size() - kPageArea);
        b[at] ^= uint8_t(1 + rng() % 255);
        edits.push_back(at);
      }
      size_t cut = b.size();
      if (rng() % 3 == 0) {
        cut = kPageArea + rng() % (b.size() - kPageArea);
        b.resize(cut);
      }
      std::erase_if(edits, [&](size_t at) { return at >= cut; });
      // Two edits on one byte may cancel out; what counts is what differs.
      std::erase_if(edits, [&](size_t at) { return b[at] == good[at]; });
      const bool cutBetweenUnits = cut == good.size() || own[cut].unit == cut;
      // The first unit or header that holds damage, and the first unit that
      // the damage broke (a changed escape, or a sum that no longer matches:
      // two edits in one unit may keep it).
      size_t firstDamaged = cut == good.size() ? good.size() : own[cut].unit;
      size_t firstBroken = b.size();
      for (size_t at : edits) {
        const size_t u = own[at].unit;
        firstDamaged = std::min(firstDamaged, u);
        const bool whole = u + kUnitBytes <= b.size();
        if (own[at].summed && (b[u] != 0x1B || !whole || unitSum(&b[u]) != b[u + 7]))
          firstBroken = std::min(firstBroken, u);
      }

      const DecodeResult r = decodeStream(b, job.settings());
      if (r) {
        ++decoded;
        EXPECT_EQ(firstBroken, b.size()) << "a broken unit went unnoticed";
        EXPECT_TRUE(cutBetweenUnits);
        EXPECT_EQ(r.job.pages.size(), 1u);
        EXPECT_EQ(r.job.endedNormally, cut == good.size());
        continue;
      }
      ++errors;
      EXPECT_FALSE(r.error.message.empty());
      EXPECT_LE(r.error.offset, b.size());
      EXPECT_GE(r.error.offset, firstDamaged) << r.error.message;
      if (firstBroken == firstDamaged) {
        EXPECT_EQ(r.error.offset, firstBroken) << r.error.message;
        const bool readAsUnit = b[firstBroken] == 0x1B && b[firstBroken + 1] != 0x2F;
        if (readAsUnit && firstBroken + kUnitBytes <= b.size()) {
          EXPECT_NE(r.error.message.find("checksum"), std::string::npos) << r.error.message;
        }
      }
    }
    // Both outcomes occur: the damage lands on units and on raster data alike.
    EXPECT_GT(errors, 30);
    EXPECT_GT(decoded, 5);
  }
}

TEST(Decoder, ReportsDamageToEveryChecksumByte) {
  const JobSettings settings;
  JobBuilder job(settings);
  const Bytes good = smallJob(settings);
  const std::vector<ByteOwner> own = owners(good);
  int units = 0;
  for (size_t at = kPageArea; at < good.size(); ++at) {
    if (!own[at].summed || own[at].unit + 7 != at) continue;
    ++units;
    Bytes b = good;
    ++b[at];
    const DecodeResult r = decodeStream(b, job.settings());
    ASSERT_FALSE(r) << "unit at " << own[at].unit;
    EXPECT_EQ(r.error.offset, own[at].unit);
    EXPECT_NE(r.error.message.find("checksum"), std::string::npos) << r.error.message;
  }
  EXPECT_GT(units, 10);
}

// Pages that follow one another on the sheet: the page start carries the
// lead to the first swath, and the paper position with advance that follows
// repeats it; it moves the paper once.
TEST(Decoder, PlacesJoinedPagesOnceTheirLead) {
  struct Case {
    const char* name;
    JobSettings settings;
  };
  const Case cases[] = {
      {"600 dpi, id 0", {ModelId::kf, 0, 1, 12}},
      {"300 dpi, id 2", {ModelId::kd, 2, 0, 12}},
      {"1200 dpi, id 0", {ModelId::kd, 0, 2, 12}},
      {"id 1 ejects every page", {ModelId::kf, 1, 1, 12}},
  };
  std::mt19937 rng(31);
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.settings.joinPages = true;
    JobBuilder job(c.settings);
    std::vector<PageSpec> pages = {{{{1, 300, 1}, {2, 340, 2}}, {}}, {{{1, 420, 2}}, {}}, {{{2, 280, 1}}, {}}};
    for (PageSpec& p : pages)
      for (const SwathSpec& s : p.swaths) p.dots.push_back(job.randomDots(s, rng, 200));
    const DecodeResult r = decodeStream(job.buildPages(pages), job.settings());
    ASSERT_TRUE(r) << "offset " << r.error.offset << ": " << r.error.message;
    ASSERT_EQ(r.job.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE(i);
      const DecodedPage& got = r.job.pages[i];
      std::set<Dot> want;
      for (const auto& d : pages[i].dots) want.insert(d.begin(), d.end());
      EXPECT_EQ(decodedDots(got), want);
      ASSERT_EQ(got.swaths.size(), pages[i].swaths.size());
      for (size_t k = 0; k < got.swaths.size(); ++k) EXPECT_EQ(got.swaths[k].planningRow, pages[i].swaths[k].row);
    }
  }
}

// The page header bounds the page: its raster line across, its sheet length
// (22 inches, 13,200 rows at 600 dpi) down. A dot beyond either is an error naming the page.
TEST(Decoder, RejectsADotBeyondTheSheet) {
  struct Case {
    const char* name;
    uint16_t lineBytes;
    SwathSpec swath;
    Dot dot;
    const char* reason;
  };
  const Case cases[] = {
      {"right of the raster line", 20, {2, 400, 1}, {Ink::Black, 300, 165}, "page 2: black dot at row 300, column 165"},
      {"last column", 20, {2, 400, 1}, {Ink::Black, 300, 159}, nullptr},
      {"below the sheet", 600, {2, 13300, 1}, {Ink::Black, 13200, 40}, "page 2: black dot at row 13200"},
      {"last row", 600, {2, 13300, 1}, {Ink::Black, 13199, 40}, nullptr},
      {"swath far below", 600, {2, 14000, 1}, {Ink::Black, 13900, 40}, "page 2: swath at row 14000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobSettings settings;
    settings.lineBytes = c.lineBytes;
    JobBuilder job(settings);
    const std::vector<PageSpec> pages = {{{{2, 300, 1}}, {{{Ink::Black, 200, 10}}}}, {{c.swath}, {{c.dot}}}};
    const DecodeResult r = decodeStream(job.buildPages(pages), job.settings());
    if (!c.reason) {
      ASSERT_TRUE(r) << r.error.message;
      EXPECT_EQ(decodedDots(r.job.pages[1]), std::set<Dot>{c.dot});
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.message.find(c.reason), std::string::npos) << r.error.message;
    ASSERT_EQ(r.job.pages.size(), 2u) << "the pages read so far are kept";
  }
}

// A long stream of tiny pages, each one swath far down the sheet, is read in
// the memory of one page: each page is handed on and freed before the next.
TEST(Decoder, StreamsPagesInTheMemoryOfOne) {
  JobSettings settings;
  JobBuilder job(settings);
  std::mt19937 rng(3);
  std::vector<PageSpec> pages(300);
  for (PageSpec& p : pages) {
    p.swaths = {{2, 6400, 1}};
    p.dots = {job.randomDots(p.swaths[0], rng, 3)};
  }
  const Bytes stream = job.buildPages(pages);
  EXPECT_LT(stream.size(), kPageArea + pages.size() * 500) << "tiny pages";

  const size_t heapBefore = mallinfo2().uordblks;
  size_t seen = 0, largestPage = 0, heapFirst = 0, heapPeak = 0;
  const DecodeResult r = decodeStreamPages(stream, job.settings(), [&](DecodedPage& page) {
    EXPECT_EQ(page.index, seen);
    size_t held = 0;
    for (const DotPlane& p : page.planes) held += p.heldBytes();
    largestPage = std::max(largestPage, held);
    const size_t heap = mallinfo2().uordblks;
    if (seen++ == 0) heapFirst = heap;
    heapPeak = std::max(heapPeak, heap);
    return true;
  });
  ASSERT_TRUE(r) << r.error.message;
  EXPECT_EQ(seen, pages.size());
  EXPECT_EQ(r.job.pageCount, pages.size());
  EXPECT_TRUE(r.job.pages.empty());
  // One far-down page holds its row table (tens of kilobytes); three hundred
  // of them kept would hold megabytes.
  EXPECT_GT(largestPage, 50'000u);
  EXPECT_LT(largestPage, 1'000'000u);
  // The heap grows by about one page, not by one per page.
  if (heapFirst) {
    EXPECT_LT(heapPeak - heapFirst, 2 * largestPage);
    EXPECT_LT(heapPeak - heapBefore, 4 * largestPage);
  }

  // A receiver that wants no more stops the decoding with an error.
  size_t taken = 0;
  const DecodeResult stopped = decodeStreamPages(stream, job.settings(), [&](DecodedPage&) { return ++taken < 2; });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(taken, 2u);
  EXPECT_NE(stopped.error.message.find("stopped the decoding after page 2"), std::string::npos)
      << stopped.error.message;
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
