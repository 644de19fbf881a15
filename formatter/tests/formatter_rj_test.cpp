// Pages of the three-group family-B model through FCStartDoc ... FCEndDoc
// with the real protocol-B2 writer: the stream is framed command by command,
// and every dot that went in leaves in exactly one swath.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "formatter/formatter_api.h"
#include "formatter_document.h"
#include "formatter_job.h"

namespace qv::formatter {
namespace {

using Bytes = std::vector<uint8_t>;

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

// The stream as the printer reads it.
struct Walk {
  std::string error;
  int pageHeaders = 0, swaths = 0, endOfPage = 0, endOfDocument = 0;
  uint64_t dots = 0;
  uint8_t verticalInHeader = 0;
};

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Expands one coded swath of the even-literal byte-group coding; false on a fault.
bool expand(const uint8_t* p, size_t n, unsigned groupBytes, unsigned groups, Bytes& out) {
  size_t at = 0;
  for (unsigned g = 0; g < groups; ++g) {
    if (n - at < 4) return false;
    const uint32_t flags = be(p + at, 4);
    at += 4;
    unsigned literals = 0;
    for (unsigned i = 0; i < groupBytes; ++i) {
      const bool bit = flags >> (groupBytes - 1 - i) & 1;
      const bool zero = flags >> 31 & 1;
      uint8_t v;
      if (zero ? bit : (i > 0 && bit)) {
        v = zero ? 0 : out.back();
      } else {
        if (at >= n) return false;
        v = p[at++];
        ++literals;
      }
      out.push_back(v);
    }
    if (literals % 2) ++at;  // the filler that evens the literals
  }
  return at == n;
}

Walk walk(const Bytes& s) {
  Walk w;
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < 4 || s[at] != 0x1B || s[at + 1] != 0x2A) {
      w.error = "no command at " + std::to_string(at);
      return w;
    }
    const uint8_t* c = s.data() + at;
    size_t len = 0;
    switch (c[2]) {
      case 0x81:
        len = 28;
        ++w.pageHeaders;
        if (at + len <= s.size()) w.verticalInHeader = c[24];
        break;
      case 0x07: len = (c[3] == 'c' || c[3] == 'e') ? 4 : 5; w.endOfPage += c[3] == 'e'; break;
      case 0x6D: len = 11; break;
      case 0x03: len = 5; break;
      case 0x82: len = 8; ++w.endOfDocument; break;
      case 0x24: {
        if (s.size() - at < 34) break;
        len = be(c + 3, 4);
        if (len < 34 || len > s.size() - at) break;
        ++w.swaths;
        Bytes raw;
        const unsigned groupBytes = c[10], groups = be(c + 13, 2);
        if (c[12]) {
          if (!expand(c + 34, len - 34, groupBytes, groups, raw)) {
            w.error = "bad coding at " + std::to_string(at);
            return w;
          }
        } else {
          raw.assign(c + 34, c + len);
          if (raw.size() != size_t{groupBytes} * groups) {
            w.error = "raw length at " + std::to_string(at);
            return w;
          }
        }
        for (uint8_t b : raw) w.dots += static_cast<unsigned>(std::popcount(b));
        break;
      }
      default: break;
    }
    if (len == 0 || len > s.size() - at) {
      w.error = "bad command at " + std::to_string(at);
      return w;
    }
    at += len;
  }
  return w;
}

struct Printed {
  Bytes stream;
  uint64_t dotsIn = 0;
};

Printed printPage(BYTE quality, BYTE planes, BYTE verticalAdj, unsigned seed) {
  const ModelDescriptor& rj = model(ModelId::rj);
  constexpr WORD kWidth = 320;
  Printed p;
  DVDATAREC r = {};
  r.pfnOutput = appendOutput;
  r.pOutputContext = &p.stream;
  r.wSwathWidth = kWidth;
  r.dwBottomRasterLineNumber = 600;
  r.dwPaperWidth = 2550;
  r.bQuality = quality;
  r.bColorPlanes = planes;
  r.bBitsPerPixel = 1;
  r.bCompress = 1;
  r.bVerticalAdj = verticalAdj;
  r.bHorizontalAdj = 5;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  EXPECT_EQ(FCStartDoc(rj, &r), 1);
  EXPECT_EQ(FCStartPage(rj, &r), 1);
  auto* job = static_cast<FormatterJob*>(r.hFormatterJob);
  static constexpr BYTE kMultiplier[] = {1, 1, 2, 4, 4, 8};
  const DWORD rowBytes = DWORD{kWidth} * kMultiplier[quality] / 8;
  const DWORD lines = job->PageLimit();
  std::mt19937 rng(seed);
  Bytes line(size_t{rowBytes} * planes);
  for (DWORD y = 0; y < lines; ++y) {
    if (rng() % 4 == 0) continue;
    std::fill(line.begin(), line.end(), 0);
    const DWORD first = rng() % rowBytes;
    const DWORD end = first + 1 + rng() % (rowBytes - first);
    for (BYTE k = 0; k < planes; ++k)
      for (DWORD b = first; b < end; ++b)
        if (rng() % 3 == 0) line[k * rowBytes + b] = static_cast<uint8_t>(rng());
    for (uint8_t b : line) p.dotsIn += static_cast<unsigned>(std::popcount(b));
    EXPECT_EQ(FCOutputStrip(rj, &r, line.data(), y, first, end), 1);
  }
  FCEndPage(rj, &r);
  FCEndDoc(rj, &r);
  return p;
}

TEST(RjExports, EveryDotLeavesInExactlyOneSwath) {
  struct Case {
    const char* name;
    BYTE quality, planes;
    unsigned rowsPerLine;  // 300-dpi lines print on two 600-dpi rows
  };
  const Case cases[] = {{"300 colour", 0, 3, 2},  {"300 black", 1, 1, 2},   {"600 black", 2, 1, 1},
                        {"600 colour", 2, 3, 1},  {"1200 colour", 4, 3, 1}, {"1200 black", 3, 1, 1},
                        {"2400 colour", 5, 3, 1}, {"2400 black", 5, 1, 1},   {"300 six colours", 0, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = printPage(c.quality, c.planes, 8, 7);
    const Walk w = walk(p.stream);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.pageHeaders, 1);
    EXPECT_EQ(w.endOfPage, 1);
    EXPECT_EQ(w.endOfDocument, 1);
    EXPECT_GT(w.swaths, 1);
    EXPECT_EQ(w.dots, p.dotsIn * c.rowsPerLine);
  }
}

TEST(RjExports, ShortAlignmentRecord) {
  struct Case {
    BYTE vertical, horizontal, colourBidi, monoBidi;
    std::vector<BYTE> record;
  };
  const Case cases[] = {
      {7, 10, 20, 0, {20, 0, 20, 0, 10, 7}},
      {15, 11, 21, 30, {10, 10, 10, 10, 5, 8}},  // past the limits: the middles, vertical the centre 8
  };
  for (const Case& c : cases) {
    AlignmentInput in;
    in.verticalAdj = c.vertical;
    in.horizontalAdj = c.horizontal;
    in.colourBidiAlign = c.colourBidi;
    in.monoBidiAlign = c.monoBidi;
    BYTE out[kAlignmentRecordBytes];
    FormatterDocument::BuildShortAlignmentRecord(in, model(ModelId::rj).formatter.verticalCentre, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), c.record);
  }
  // The page header carries the vertical value the record kept.
  EXPECT_EQ(walk(printPage(2, 3, 200, 1).stream).verticalInHeader, 8);
}

}  // namespace
}  // namespace qv::formatter
