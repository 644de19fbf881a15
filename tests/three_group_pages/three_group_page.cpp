#include "three_group_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>

#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "raster_line_inks.h"

namespace qv::three_group_pages {

using decode::Ink;
using formatter::FormatterJob;

namespace {

// The inks of the page's colours in raster order. Two-bit modes bring two
// planes for each of cyan, magenta and yellow, both the same here, so
// whichever the head reads gives the colour; the second pen's inks keep one.
std::vector<Ink> inksOf(int32_t mode) {
  std::vector<Ink> inks;
  for (Ink ink : decode::testing::rasterLineInks(mode))
    if (std::find(inks.begin(), inks.end(), ink) == inks.end()) inks.push_back(ink);
  return inks;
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

Printed printLines(const ModelDescriptor& m, const PageCase& c, const LineMaker& lineAt) {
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
  p.compositeBlack = printsCompositeBlack(m, c);
  const DWORD count = job->PageLimit();
  const std::vector<Ink> rows = decode::testing::rasterLineInks(c.mode);
  const std::vector<Ink> inks = inksOf(c.mode);
  Bytes raster(size_t{p.rowBytes} * rows.size());
  for (DWORD y = 0; y < count; ++y) {
    Line line = lineAt(y, count, p.rowBytes);
    if (line.planes.empty()) {
      p.lines.push_back(std::move(line));
      continue;
    }
    std::fill(raster.begin(), raster.end(), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto k = static_cast<size_t>(std::find(inks.begin(), inks.end(), rows[r]) - inks.begin());
      if (k >= line.planes.size() || line.planes[k].empty()) continue;
      const Bytes& row = line.planes[k];
      std::copy(row.begin(), row.end(), raster.begin() + static_cast<ptrdiff_t>(size_t{p.rowBytes} * r));
    }
    EXPECT_EQ(formatter::FCOutputStrip(m, &r, raster.data(), y, line.first, line.end), 1);
    p.lines.push_back(std::move(line));
  }
  formatter::FCEndPage(m, &r);
  formatter::FCEndDoc(m, &r);
  return p;
}

bool printsCompositeBlack(const ModelDescriptor& m, const PageCase& c) {
  return c.resolution == formatter::kRes300 && c.mode == formatter::kModeCmyk &&
         m.formatter.composesBlackOverAnyColour;
}

Printed printPage(const ModelDescriptor& m, const PageCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  // At 300 dpi a colour-and-black page prints its black as composite black
  // through the colour pen, also where the colour rows are blank. Yellow is
  // left out, so only that merge puts dots there, and cyan always holds a
  // dot, so every line's black meets colour in its swath.
  const bool compositeBlack = printsCompositeBlack(m, c);
  return printLines(m, c, [&](DWORD y, DWORD count, DWORD rowBytes) {
    Line line;
    const double at = static_cast<double>(y) / count;
    if ((at >= kGapFrom && at < kGapTo) || rng() % 6 == 0) return line;
    line.first = c.solid ? 0 : rng() % rowBytes;
    line.end = c.solid ? rowBytes : line.first + 1 + rng() % (rowBytes - line.first);
    line.planes.resize(c.planes);
    for (BYTE k = 0; k < c.planes; ++k) {
      if (compositeBlack && k == 2) continue;
      const bool alwaysInked = compositeBlack && k == 0;
      Bytes& row = line.planes[k];
      if (c.solid) {
        row.assign(rowBytes, 0xFF);
        continue;
      }
      if (rng() % 4 == 0 && !alwaysInked) continue;
      row.assign(rowBytes, 0);
      for (DWORD b = line.first; b < line.end; ++b)
        if (rng() % 3 == 0) row[b] = static_cast<uint8_t>(rng());
      if (alwaysInked) row[line.first] |= 0x80;
    }
    return line;
  });
}

void expectSameDots(const PageCase& c, const Printed& p, const decode::DecodedPage& got) {
  // Every ink is compared; one the page does not name must stay blank.
  const std::vector<Ink> inks = inksOf(c.mode);
  uint64_t missing = 0, extra = 0, wanted = 0;
  std::string firstFault;
  for (size_t i = 0; i < decode::kInkCount; ++i) {
    const Ink ink = static_cast<Ink>(i);
    const size_t k = static_cast<size_t>(std::find(inks.begin(), inks.end(), ink) - inks.begin());
    const decode::DotPlane& plane = got.plane(ink);
    const size_t black = static_cast<size_t>(std::find(inks.begin(), inks.end(), Ink::Black) - inks.begin());
    const bool takesBlack = p.compositeBlack && ink <= Ink::Yellow;
    const bool givesBlack = p.compositeBlack && ink == Ink::Black;
    for (DWORD y = 0; y < p.lines.size(); ++y) {
      const Line& line = p.lines[y];
      auto rowOf = [&](size_t plane) {
        return plane < line.planes.size() && !line.planes[plane].empty() ? &line.planes[plane] : nullptr;
      };
      const Bytes* row = givesBlack ? nullptr : rowOf(k);
      const Bytes* blackRow = takesBlack ? rowOf(black) : nullptr;
      auto bit = [](const Bytes* r, DWORD x) { return r && (((*r)[x / 8] >> (7 - x % 8)) & 1); };
      for (uint32_t rep = 0; rep < got.rowsPerLine; ++rep) {
        const uint32_t r = y * got.rowsPerLine + rep;
        for (DWORD x = 0; x < p.rowBytes * 8; ++x) {
          const bool want = bit(row, x) || bit(blackRow, x);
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

namespace {

// Column parity of a row's dots: MSB first, so 0xAA holds the even columns.
int columnsOf(std::span<const uint8_t> bits) {
  bool even = false, odd = false;
  for (uint8_t b : bits) {
    even |= (b & 0xAA) != 0;
    odd |= (b & 0x55) != 0;
  }
  if (even && odd) return kWholeRow;
  return even ? 0 : odd ? 1 : kNeverPrinted;
}

}  // namespace

std::vector<int> firstPassColumns(const Bytes& stream, const decode::DecodeSettings& settings, Ink ink) {
  const decode::DecodeResult whole = decode::decodeStream(stream, settings);
  EXPECT_TRUE(whole) << whole.error.offset << ": " << whole.error.message;
  if (!whole || whole.job.pages.empty()) return {};
  const std::vector<decode::SwathRecord>& swaths = whole.job.pages[0].swaths;
  std::vector<int> first(whole.job.pages[0].plane(ink).rows(), kNeverPrinted);
  for (size_t k = 0; k < swaths.size(); ++k) {
    // Up to the next swath's raster block, this swath's dots have all landed.
    const size_t cut = k + 1 < swaths.size() ? swaths[k + 1].offset : stream.size();
    const decode::DecodeResult part = decode::decodeStream(std::span(stream).first(cut), settings);
    if (part.job.pages.empty()) continue;
    const decode::DotPlane& plane = part.job.pages[0].plane(ink);
    for (uint32_t row = 0; row < plane.rows() && row < first.size(); ++row)
      if (first[row] == kNeverPrinted) first[row] = columnsOf(plane.rowBits(row));
  }
  return first;
}

void expectCheckerPhaseOfTheRowAlone(const ModelDescriptor& m, const PageCase& c) {
  const Printed printed = printPage(m, c, 5);
  decode::DecodeSettings settings;
  settings.model = &m;
  settings.resolutionCode = c.resolution;
  settings.mediaTypeClass = c.mediaType;
  for (Ink ink : {Ink::Cyan, Ink::Magenta, Ink::Yellow}) {
    SCOPED_TRACE(decode::inkName(ink));
    const std::vector<int> first = firstPassColumns(printed.stream, settings, ink);
    size_t rows = 0, wrong = 0;
    std::string firstWrong;
    for (size_t row = 0; row < first.size(); ++row) {
      if (first[row] == kNeverPrinted) continue;
      ++rows;
      const int want = row % 2 == 0 ? 1 : 0;
      if (first[row] == want) continue;
      if (wrong++ == 0) firstWrong = "row " + std::to_string(row) + " starts on " + std::to_string(first[row]);
    }
    EXPECT_GT(rows, printed.lines.size() / 4);
    EXPECT_EQ(wrong, 0u) << "of " << rows << " rows; first " << firstWrong;
  }
}

}  // namespace qv::three_group_pages
