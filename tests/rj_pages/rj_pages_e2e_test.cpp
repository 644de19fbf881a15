// Pages of the three-group family-B model through FCStartDoc ... FCEndDoc
// with the real protocol-B2 writer, read back by the decoder: at every
// resolution code the decoded dots are exactly those that went in.
#include <gtest/gtest.h>

#include <algorithm>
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
  BYTE quality, mediaType, planes;
  int32_t resolution, mode;
  BYTE verticalAdj = 8;
};

constexpr WORD kWidth = 320;        // 1/300 inch
constexpr DWORD kPageLength = 600;  // 1/300 inch: two inches
// A blank stretch (fractions of the page) longer than the head.
constexpr double kGapFrom = 0.3, kGapTo = 0.75;

BYTE multiplierOf(BYTE quality) {
  static constexpr BYTE kMultiplier[] = {1, 1, 2, 4, 4, 8, 2, 2};
  return kMultiplier[std::min<int>(quality, 7)];
}

// One line of the page: a row per plane (colours first, black last), empty
// where the plane is blank.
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
  r.bBitsPerPixel = 1;
  r.bCompress = 1;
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
  Bytes raster(size_t{p.rowBytes} * c.planes);
  for (DWORD y = 0; y < count; ++y) {
    Line line;
    const double at = static_cast<double>(y) / count;
    if ((at >= kGapFrom && at < kGapTo) || rng() % 6 == 0) {
      p.lines.push_back(std::move(line));
      continue;
    }
    line.first = rng() % p.rowBytes;
    line.end = line.first + 1 + rng() % (p.rowBytes - line.first);
    std::fill(raster.begin(), raster.end(), 0);
    line.planes.resize(c.planes);
    for (BYTE k = 0; k < c.planes; ++k) {
      // At 300 dpi a row with all three colours would print its black as
      // composite black: leave yellow out there.
      if (c.resolution == 0 && c.mode == 12 && k == 2) continue;
      if (rng() % 4 == 0) continue;
      Bytes& row = line.planes[k];
      row.assign(p.rowBytes, 0);
      for (DWORD b = line.first; b < line.end; ++b)
        if (rng() % 3 == 0) row[b] = static_cast<uint8_t>(rng());
      std::copy(row.begin(), row.end(), raster.begin() + static_cast<ptrdiff_t>(size_t{p.rowBytes} * k));
    }
    EXPECT_EQ(formatter::FCOutputStrip(rj, &r, raster.data(), y, line.first, line.end), 1);
    p.lines.push_back(std::move(line));
  }
  formatter::FCEndPage(rj, &r);
  formatter::FCEndDoc(rj, &r);
  return p;
}

void expectSameDots(const PageCase& c, const Printed& p, const decode::DecodedPage& got) {
  // The inks of the planes in order; an ink no plane names must stay blank.
  const std::vector<Ink> inks = c.planes == 1 ? std::vector<Ink>{Ink::Black}
                                              : std::vector<Ink>{Ink::Cyan, Ink::Magenta, Ink::Yellow, Ink::Black};
  uint64_t missing = 0, extra = 0, wanted = 0;
  std::string firstFault;
  for (size_t k = 0; k < inks.size(); ++k) {
    const Ink ink = inks[k];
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
      {"300 black", 0, 0, 1, 0, 10},
      {"300 colour and black", 0, 0, 4, 0, 12},
      {"300 colour held back", 0, 0, 4, 0, 12, 5},
      {"600 colour", 2, 0, 3, 1, 11},
      {"600 colour and black", 2, 0, 4, 1, 12},
      {"600 colour and black on coated media", 2, 2, 4, 1, 12},
      {"600 black held back", 2, 0, 4, 1, 12, 11},
      {"1200 black", 3, 0, 1, 2, 10},
      {"1200 colour and black", 4, 0, 4, 2, 12},
      {"1200 colour on coated media", 4, 2, 3, 2, 11},
      {"2400 colour and black", 5, 0, 4, 4, 12},
      {"2400 colour", 5, 0, 3, 4, 11},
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

}  // namespace
}  // namespace qv
