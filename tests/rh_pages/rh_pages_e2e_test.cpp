// Pages of the long-head model through FCStartDoc ... FCEndDoc with the real
// protocol-B writer, read back by the decoder: at every resolution code the
// decoded dots are exactly those that went in. Paired resolutions receive
// each output line as an even and an odd input line (the odd one carrying
// both), an even line alone or an odd line alone; each pair lands once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "raster_line_inks.h"
#include "row_pair_merge.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;
using formatter::FormatterJob;

struct PageCase {
  const char* name;
  BYTE quality, mediaType, planes, documentType;
  int32_t resolution, mode;
  BYTE mediaSize = 0;  // 11: an envelope, whose black prints through the colour pen
  // Each bit plane of a colour holds dots of its own (the colour prints
  // their union) instead of one copy of the colour's row.
  bool planesDiffer = false;
};

constexpr BYTE kEnvelope = 11;

constexpr WORD kWidth = 320;        // 1/300 inch
constexpr DWORD kPageLength = 600;  // 1/300 inch: two inches
// A blank stretch (fractions of the page) longer than the head.
constexpr double kGapFrom = 0.3, kGapTo = 0.75;

BYTE multiplierOf(BYTE quality) {
  static constexpr BYTE kMultiplier[] = {1, 1, 2, 4, 4, 8, 2, 2};
  return kMultiplier[std::min<int>(quality, 7)];
}

// The line's plane rows: each colour brings one, two or four bit planes
// (all the same unless the case asks otherwise, so whichever the head reads
// gives the colour), black last.
struct Layout {
  int planes, perColour, black;  // black: plane index, −1 none
};
Layout layoutOf(int32_t mode) {
  const std::vector<decode::Ink> inks = decode::testing::rasterLineInks(mode);
  const auto black = std::find(inks.begin(), inks.end(), decode::Ink::Black);
  return {static_cast<int>(inks.size()), static_cast<int>(std::count(inks.begin(), inks.end(), decode::Ink::Cyan)),
          black == inks.end() ? -1 : static_cast<int>(black - inks.begin())};
}

// What one output line holds: a row per colour and black.
struct OutputLine {
  Bytes colour[3], black;
  std::vector<Bytes> planes[3];  // the colour's bit planes when they differ
  bool blank = true;
};

struct Page {
  DWORD rowBytes = 0, stride = 0, lines = 0;
  std::vector<OutputLine> out;
};

Bytes randomRow(std::mt19937& rng, DWORD rowBytes, DWORD first, DWORD end) {
  Bytes row(rowBytes, 0);
  for (DWORD b = first; b < end; ++b)
    if (rng() % 3 == 0) row[b] = static_cast<uint8_t>(rng());
  return row;
}

Page makePage(const PageCase& c, DWORD lines, unsigned seed) {
  Page p;
  const BYTE m = multiplierOf(c.quality);
  p.rowBytes = DWORD{kWidth} * m / 8;
  p.stride = DWORD{(kWidth + 7) / 8} * m;
  p.lines = lines;
  const Layout l = layoutOf(c.mode);
  std::mt19937 rng(seed);
  for (DWORD y = 0; y < lines; ++y) {
    OutputLine o;
    const double at = static_cast<double>(y) / lines;
    if ((at >= kGapFrom && at < kGapTo) || rng() % 6 == 0) {
      p.out.push_back(std::move(o));
      continue;
    }
    const DWORD first = rng() % p.rowBytes;
    const DWORD end = first + 1 + rng() % (p.rowBytes - first);
    const int colours = l.perColour ? 3 : 0;
    for (int k = 0; k < colours; ++k) {
      // At 300 dpi a row with all three colours would print its black as
      // composite black: leave yellow out there.
      if (c.resolution == 0 && c.mode == 12 && k == 2) continue;
      if (rng() % 4 == 0) continue;
      if (!c.planesDiffer) {
        o.colour[k] = randomRow(rng, p.rowBytes, first, end);
        continue;
      }
      o.colour[k].assign(p.rowBytes, 0);
      for (int j = 0; j < l.perColour; ++j) {
        o.planes[k].push_back(randomRow(rng, p.rowBytes, first, end));
        for (DWORD b = 0; b < p.rowBytes; ++b) o.colour[k][b] |= o.planes[k].back()[b];
      }
    }
    if (l.black >= 0 && rng() % 3 != 0) o.black = randomRow(rng, p.rowBytes, first, end);
    o.blank = false;
    p.out.push_back(std::move(o));
  }
  return p;
}

// The Raster_Line of an output line, and its span.
struct RasterLine {
  Bytes bytes;
  DWORD first = 0, end = 0;
};
RasterLine rasterOf(const Page& p, const OutputLine& o, const Layout& l) {
  RasterLine r;
  r.bytes.assign(size_t{p.stride} * l.planes, 0);
  r.first = p.rowBytes;
  auto put = [&](int plane, const Bytes& row) {
    if (row.empty()) return;
    std::copy(row.begin(), row.end(), r.bytes.begin() + static_cast<ptrdiff_t>(size_t{p.stride} * plane));
    for (DWORD b = 0; b < p.rowBytes; ++b)
      if (row[b]) {
        r.first = std::min(r.first, b);
        r.end = std::max(r.end, b + 1);
      }
  };
  for (int k = 0; k < 3 && l.perColour; ++k)
    for (int j = 0; j < l.perColour; ++j)
      put(k * l.perColour + j, o.planes[k].empty() ? o.colour[k] : o.planes[k][static_cast<size_t>(j)]);
  if (l.black >= 0) put(l.black, o.black);
  if (r.end <= r.first) r.first = r.end = 0;
  return r;
}

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

struct Printed {
  Bytes stream;
  Page page;
};

Printed printPage(const PageCase& c, unsigned seed, DWORD pageLength) {
  const ModelDescriptor& rh = model(ModelId::rh);
  Printed result;
  DVDATAREC r = {};
  r.pfnOutput = appendOutput;
  r.pOutputContext = &result.stream;
  r.wSwathWidth = kWidth;
  r.dwBottomRasterLineNumber = pageLength;
  r.dwPaperWidth = 2550;
  r.bQuality = c.quality;
  r.bMediaType = c.mediaType;
  r.bColorPlanes = c.planes;
  r.bBitsPerPixel = 1;
  r.bDocumentType = c.documentType;
  r.bCompress = 1;
  r.bVerticalAdj = 4;  // + 3: the centre
  r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = r.bColorBidiDraftAlign = r.bMonoBidiDraftAlign = 10;
  r.bBlackSkewAdjust = 2;
  r.bMediaSize = c.mediaSize;
  EXPECT_EQ(formatter::FCStartDoc(rh, &r), 1);
  EXPECT_EQ(formatter::FCStartPage(rh, &r), 1);
  auto* job = static_cast<FormatterJob*>(r.hFormatterJob);
  EXPECT_EQ(static_cast<int32_t>(job->ResolutionCode()), c.resolution);
  EXPECT_EQ(r.wRasterType, c.mode);
  const bool paired = formatter::isPairedResolution(c.resolution);
  result.page = makePage(c, job->PageLimit(), seed);
  const Layout l = layoutOf(c.mode);
  std::mt19937 rng(seed + 1);
  for (DWORD y = 0; y < result.page.lines; ++y) {
    const OutputLine& o = result.page.out[y];
    if (o.blank) continue;
    const RasterLine line = rasterOf(result.page, o, l);
    if (!paired) {
      EXPECT_EQ(formatter::FCOutputStrip(rh, &r, line.bytes.data(), y, line.first, line.end), 1);
      continue;
    }
    // Even and odd, even alone or odd alone; the even line of a pair holds
    // only part of what its odd partner carries.
    switch (rng() % 3) {
      case 0: {
        RasterLine even = line;
        for (size_t i = 0; i < even.bytes.size(); ++i) even.bytes[i] &= static_cast<BYTE>(rng());
        EXPECT_EQ(formatter::FCOutputStrip(rh, &r, even.bytes.data(), 2 * y, line.first, line.end), 1);
        EXPECT_EQ(formatter::FCOutputStrip(rh, &r, line.bytes.data(), 2 * y + 1, line.first, line.end), 1);
        break;
      }
      case 1: EXPECT_EQ(formatter::FCOutputStrip(rh, &r, line.bytes.data(), 2 * y, line.first, line.end), 1); break;
      default:
        EXPECT_EQ(formatter::FCOutputStrip(rh, &r, line.bytes.data(), 2 * y + 1, line.first, line.end), 1);
        break;
    }
  }
  formatter::FCEndPage(rh, &r);
  formatter::FCEndDoc(rh, &r);
  return result;
}

// An envelope's black goes into each colour: what the page should print.
Page envelopeSwitched(Page page) {
  for (OutputLine& o : page.out) {
    if (o.black.empty()) continue;
    for (Bytes& colour : o.colour) {
      if (colour.empty()) colour.assign(o.black.size(), 0);
      for (size_t i = 0; i < colour.size(); ++i) colour[i] |= o.black[i];
    }
    o.black.clear();
  }
  return page;
}

// The colour pen merges row pairs at 600 dpi and at paired 1200 dpi on
// documents other than photos.
bool colourMergesRowPairs(const PageCase& c) {
  return (c.resolution == 1 || c.resolution == 3) && (c.mode == 16 || c.mode == 17) && c.documentType != 2;
}

// Both colour rows of each pair of output lines become the pair's merged
// row; the colour pen's rings hold a byte of each 600 dpi sub-row.
Page rowPairsMerged(Page page, BYTE quality) {
  const unsigned subRows = std::max(1, multiplierOf(quality) / 2);
  for (DWORD y = 0; y < page.lines; y += 2) {
    OutputLine& even = page.out[y];
    OutputLine* odd = y + 1 < page.lines ? &page.out[y + 1] : nullptr;
    for (int k = 0; k < 3; ++k) {
      Bytes merged = decode::testing::mergedRowPair(even.colour[k], odd ? odd->colour[k] : Bytes{}, subRows);
      if (odd) odd->colour[k] = merged;
      even.colour[k] = std::move(merged);
    }
  }
  return page;
}

void expectSameDots(const Page& page, const decode::DecodedPage& got, const std::string& name) {
  using decode::Ink;
  const Ink colours[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  const uint32_t rowsPerLine = got.rowsPerLine;
  uint64_t missing = 0, extra = 0, wanted = 0;
  std::string firstFault;
  auto check = [&](Ink ink, const Bytes* row, DWORD y) {
    const decode::DotPlane& plane = got.plane(ink);
    for (uint32_t rep = 0; rep < rowsPerLine; ++rep) {
      const uint32_t r = y * rowsPerLine + rep;
      // One byte past the row: the merge may spread a dot there.
      for (DWORD x = 0; x < (page.rowBytes + 1) * 8; ++x) {
        const bool want = row && x / 8 < row->size() && (((*row)[x / 8] >> (7 - x % 8)) & 1);
        const bool have = plane.test(r, x);
        wanted += want;
        if (want == have) continue;
        (want ? missing : extra) += 1;
        if (firstFault.empty())
          firstFault = std::string(decode::inkName(ink)) + " row " + std::to_string(r) + " column " +
                       std::to_string(x) + (want ? " missing" : " extra");
      }
    }
  };
  for (DWORD y = 0; y < page.lines; ++y) {
    const OutputLine& o = page.out[y];
    for (int k = 0; k < 3; ++k) check(colours[k], &o.colour[k], y);
    check(Ink::Black, &o.black, y);
  }
  EXPECT_GT(wanted, 0u) << name;
  EXPECT_EQ(missing, 0u) << name << ": first " << firstFault;
  EXPECT_EQ(extra, 0u) << name << ": first " << firstFault;
  EXPECT_EQ(got.dotsOffPage, 0u) << name;
}

// Prints the case's page and checks that the decoder reads back exactly what
// the page should print.
void expectPrintsExactly(const PageCase& c, DWORD pageLength = kPageLength, unsigned seed = 7) {
  const Printed printed = printPage(c, seed, pageLength);
  decode::DecodeSettings settings;
  settings.model = &model(ModelId::rh);
  settings.resolutionCode = c.resolution;
  settings.mediaTypeClass = c.mediaType;
  settings.mediaSizeClass = c.mediaSize == kEnvelope ? 2 : 0;
  const decode::DecodeResult result = decode::decodeStream(printed.stream, settings);
  ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
  ASSERT_EQ(result.job.pages.size(), 1u);
  EXPECT_TRUE(result.job.endedNormally);
  Page expected = printed.page;
  if (c.mediaSize == kEnvelope) expected = envelopeSwitched(std::move(expected));
  if (colourMergesRowPairs(c)) expected = rowPairsMerged(std::move(expected), c.quality);
  if (c.mediaSize == kEnvelope && c.mode == 17) {
    // Black goes into each colour's first plane only, which prints the
    // odd rows; the even rows print the second plane, without black.
    Page even = printed.page;
    if (colourMergesRowPairs(c)) even = rowPairsMerged(std::move(even), c.quality);
    for (DWORD y = 0; y < expected.lines; y += 2)
      for (int k = 0; k < 3; ++k) expected.out[y].colour[k] = even.out[y].colour[k];
  }
  expectSameDots(expected, result.job.pages[0], c.name);
}

TEST(RhPages, DecodeToTheDotsThatWentIn) {
  const PageCase cases[] = {
      {"300 black", 0, 0, 1, 0, 0, 10},
      {"300 colour and black", 0, 0, 4, 0, 0, 12},
      {"600 photo colour and black", 2, 0, 4, 2, 1, 17},
      {"600 media colour and black", 2, 1, 4, 0, 1, 19},
      {"1200 colour and black", 4, 1, 4, 0, 2, 17},
      {"1200 paired photo colour and black", 4, 0, 4, 2, 3, 17},
      {"1200 paired black", 3, 0, 1, 0, 3, 10},
      {"2400 paired colour and black", 5, 0, 4, 0, 7, 17},
      {"2400 colour and black", 5, 1, 4, 0, 8, 17},
      {"2400 colour", 5, 1, 3, 0, 8, 16},
      {"2400 colour and black, one direction", 5, 2, 4, 0, 8, 17},
      {"300 envelope", 0, 0, 4, 0, 0, 12, kEnvelope},
      {"600 colour and black, row pairs merged", 2, 0, 4, 0, 1, 17},
      {"600 colour, row pairs merged", 2, 0, 3, 1, 1, 16},
      {"600 envelope, row pairs merged", 2, 0, 4, 0, 1, 17, kEnvelope},
      {"1200 paired colour and black, row pairs merged", 4, 0, 4, 0, 3, 17},
      {"1200 paired colour, row pairs merged", 4, 0, 3, 1, 3, 16},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectPrintsExactly(c);
  }
}

// Near the page end the head steps by the end rule's short steps; a merged
// pair split by the head's edge must still get every sub-row in both rows.
// The heights put the pairs at different places under the head's edge.
TEST(RhPages, MergedRowPairsKeepEverySubRowInTheEndSteps) {
  const PageCase cases[] = {
      {"1200 paired colour and black, row pairs merged", 4, 0, 4, 0, 3, 17},
      {"1200 paired colour, row pairs merged", 4, 0, 3, 1, 3, 16},
  };
  const DWORD pageLengths[] = {120, 140, 205, 275, 290};  // 1/300 inch
  for (const PageCase& c : cases)
    for (DWORD length : pageLengths) {
      SCOPED_TRACE(std::string(c.name) + ", page length " + std::to_string(length));
      expectPrintsExactly(c, length);
    }
}

// Where the head reaches each row with nozzles of both parities, a colour's
// two bit planes both print, one through each parity; the end steps must
// keep giving every row both, or one plane's dots are lost.
TEST(RhPages, BothBitPlanesOfAColourPrintInTheEndSteps) {
  PageCase cases[] = {
      {"1200 colour and black", 4, 1, 4, 0, 2, 17},
      {"1200 colour", 4, 1, 3, 0, 2, 16},
      {"2400 colour and black", 5, 1, 4, 0, 8, 17},
  };
  const DWORD pageLengths[] = {120, 205, 290, 600};  // 1/300 inch
  for (PageCase& c : cases) {
    c.planesDiffer = true;
    for (DWORD length : pageLengths) {
      SCOPED_TRACE(std::string(c.name) + ", page length " + std::to_string(length));
      expectPrintsExactly(c, length);
    }
  }
}

}  // namespace
}  // namespace qv
