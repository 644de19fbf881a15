// Pages of the three-group family-B model through FCStartDoc ... FCEndDoc
// with the real protocol-B2 writer, read back by the decoder: at every
// resolution code the decoded dots are exactly those that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;
using decode::Ink;
using formatter::FormatterJob;

struct PageCase {
  const char* name;
  BYTE quality, mediaType, planes, bitsPerPixel;
  int32_t resolution, mode;
  BYTE verticalAdj = 8;
  BYTE compress = 1;
  bool solid = false;  // every printed line full across: black swaths too dense to print in one pass
};

// The inks of the page's colours in raster order. Two-bit modes bring two
// planes for each of cyan, magenta and yellow, both the same here, so
// whichever the head reads gives the colour; the second pen's inks keep one.
std::vector<Ink> inksOf(BYTE planes) {
  switch (planes) {
    case 1: return {Ink::Black};
    case 3: return {Ink::Cyan, Ink::Magenta, Ink::Yellow};
    case 4: return {Ink::Cyan, Ink::Magenta, Ink::Yellow, Ink::Black};
    default: return {Ink::Cyan, Ink::Magenta, Ink::Yellow, Ink::LightCyan, Ink::LightMagenta, Ink::Black};
  }
}

constexpr WORD kWidth = 320;        // 1/300 inch
constexpr DWORD kPageLength = 600;  // 1/300 inch: two inches
// A blank stretch (fractions of the page) longer than the head.
constexpr double kGapFrom = 0.3, kGapTo = 0.75;

BYTE multiplierOf(BYTE quality) {
  static constexpr BYTE kMultiplier[] = {1, 1, 2, 4, 4, 8, 2, 2};
  return kMultiplier[std::min<int>(quality, 7)];
}

// One line of the page: a row per colour in raster order, empty where the
// colour is blank.
struct Line {
  std::vector<Bytes> planes;
  DWORD first = 0, end = 0;
};

struct Printed {
  Bytes stream;
  DWORD rowBytes = 0;
  std::vector<Line> lines;
};

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

Printed printPage(const PageCase& c, unsigned seed) {
  const ModelDescriptor& rj = model(ModelId::rj);
  Printed p;
  DVDATAREC r = {};
  r.pfnOutput = appendOutput;
  r.pOutputContext = &p.stream;
  r.wSwathWidth = kWidth;
  r.dwBottomRasterLineNumber = kPageLength;
  r.dwPaperWidth = 2550;
  r.bQuality = c.quality;
  r.bMediaType = c.mediaType;
  r.bColorPlanes = c.planes;
  r.bBitsPerPixel = c.bitsPerPixel;
  r.bCompress = c.compress;
  r.bVerticalAdj = c.verticalAdj;
  r.bHorizontalAdj = 5;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  EXPECT_EQ(formatter::FCStartDoc(rj, &r), 1);
  EXPECT_EQ(formatter::FCStartPage(rj, &r), 1);
  auto* job = static_cast<FormatterJob*>(r.hFormatterJob);
  EXPECT_EQ(static_cast<int32_t>(job->ResolutionCode()), c.resolution);
  EXPECT_EQ(r.wRasterType, c.mode);
  p.rowBytes = DWORD{kWidth} * multiplierOf(c.quality) / 8;
  const DWORD count = job->PageLimit();
  std::mt19937 rng(seed);
  const std::vector<Ink> inks = inksOf(c.planes);
  std::vector<size_t> firstPlane;
  size_t planeCount = 0;
  for (Ink ink : inks) {
    firstPlane.push_back(planeCount);
    planeCount += ink <= Ink::Yellow ? c.bitsPerPixel : 1;
  }
  Bytes raster(size_t{p.rowBytes} * planeCount);
  for (DWORD y = 0; y < count; ++y) {
    Line line;
    const double at = static_cast<double>(y) / count;
    if ((at >= kGapFrom && at < kGapTo) || rng() % 6 == 0) {
      p.lines.push_back(std::move(line));
      continue;
    }
    line.first = c.solid ? 0 : rng() % p.rowBytes;
    line.end = c.solid ? p.rowBytes : line.first + 1 + rng() % (p.rowBytes - line.first);
    std::fill(raster.begin(), raster.end(), 0);
    line.planes.resize(c.planes);
    for (BYTE k = 0; k < c.planes; ++k) {
      // At 300 dpi a row with all three colours would print its black as
      // composite black: leave yellow out there.
      if (c.resolution == 0 && c.mode == 12 && k == 2) continue;
      Bytes& row = line.planes[k];
      if (c.solid) {
        row.assign(p.rowBytes, 0xFF);
      } else {
        if (rng() % 4 == 0) continue;
        row.assign(p.rowBytes, 0);
        for (DWORD b = line.first; b < line.end; ++b)
          if (rng() % 3 == 0) row[b] = static_cast<uint8_t>(rng());
      }
      for (size_t j = 0; j < (inks[k] <= Ink::Yellow ? c.bitsPerPixel : 1u); ++j)
        std::copy(row.begin(), row.end(),
                  raster.begin() + static_cast<ptrdiff_t>(size_t{p.rowBytes} * (firstPlane[k] + j)));
    }
    EXPECT_EQ(formatter::FCOutputStrip(rj, &r, raster.data(), y, line.first, line.end), 1);
    p.lines.push_back(std::move(line));
  }
  formatter::FCEndPage(rj, &r);
  formatter::FCEndDoc(rj, &r);
  return p;
}

void expectSameDots(const PageCase& c, const Printed& p, const decode::DecodedPage& got) {
  // Every ink is compared; one the page does not name must stay blank.
  const std::vector<Ink> inks = inksOf(c.planes);
  uint64_t missing = 0, extra = 0, wanted = 0;
  std::string firstFault;
  for (size_t i = 0; i < decode::kInkCount; ++i) {
    const Ink ink = static_cast<Ink>(i);
    const size_t k = static_cast<size_t>(std::find(inks.begin(), inks.end(), ink) - inks.begin());
    const decode::DotPlane& plane = got.plane(ink);
    for (DWORD y = 0; y < p.lines.size(); ++y) {
      const Line& line = p.lines[y];
      const Bytes* row = k < line.planes.size() && !line.planes[k].empty() ? &line.planes[k] : nullptr;
      for (uint32_t rep = 0; rep < got.rowsPerLine; ++rep) {
        const uint32_t r = y * got.rowsPerLine + rep;
        for (DWORD x = 0; x < p.rowBytes * 8; ++x) {
          const bool want = row && (((*row)[x / 8] >> (7 - x % 8)) & 1);
          const bool have = plane.test(r, x);
          wanted += want;
          if (want == have) continue;
          (want ? missing : extra) += 1;
          if (firstFault.empty())
            firstFault = std::string(decode::inkName(ink)) + " row " + std::to_string(r) + " column " +
                         std::to_string(x) + (want ? " missing" : " extra");
        }
      }
    }
  }
  EXPECT_GT(wanted, 0u);
  EXPECT_EQ(missing, 0u) << "first " << firstFault;
  EXPECT_EQ(extra, 0u) << "first " << firstFault;
  EXPECT_EQ(got.dotsOffPage, 0u);
}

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
    const Printed printed = printPage(c, 7);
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

// Damage to a real stream is reported with its reason, never read past.
TEST(RjPages, DamagedStreamsFailWithTheirReason) {
  const PageCase page{"600 colour and black", 2, 0, 4, 1, 1, 12};
  const Bytes good = printPage(page, 3).stream;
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
