#include "three_group_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "formatter/formatter_api.h"
#include "formatter_job.h"

namespace qv::three_group_pages {

using decode::Ink;
using formatter::FormatterJob;

namespace {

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

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

Printed printPage(const ModelDescriptor& m, const PageCase& c, unsigned seed) {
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
  r.bDocumentType = c.documentType;
  r.bHorizontalAdj = 5;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  EXPECT_EQ(formatter::FCStartDoc(m, &r), 1);
  EXPECT_EQ(formatter::FCStartPage(m, &r), 1);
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
    EXPECT_EQ(formatter::FCOutputStrip(m, &r, raster.data(), y, line.first, line.end), 1);
    p.lines.push_back(std::move(line));
  }
  formatter::FCEndPage(m, &r);
  formatter::FCEndDoc(m, &r);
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

}  // namespace qv::three_group_pages
