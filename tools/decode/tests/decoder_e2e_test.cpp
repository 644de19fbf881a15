// Two-page documents through the formatter's exports with the real protocol-A
// writer, decoded back: every checksum verifies, every dot of the input planes
// lands where it was (two bit planes of a colour as one; at resolution code 10
// each light ink joined to its colour), and every swath's dots-fired report
// equals the dots it carried.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "support/raster_line_inks.h"
#include "support/stream_output.h"
#include "tests/support/line_stride.h"

namespace qv::decode {
namespace {

using Bytes = std::vector<uint8_t>;
using formatter::testing::multiplierOf;

struct PageCase {
  const char* name;
  ModelId model;
  BYTE printerId, quality, planes, bitsPerPixel, mediaType, documentType, borderless, verticalAdj;
  uint16_t leftMargin, topMargin;
  BYTE horizontalAdj = 5;
};

constexpr WORD kWidth = 240;  // 1/300 inch
constexpr DWORD kLines = 700;
constexpr int kPages = 2;

class DecoderE2E : public ::testing::TestWithParam<PageCase> {};

TEST_P(DecoderE2E, DecodedDotsAreTheInputPlanes) {
  const PageCase& c = GetParam();
  const ModelDescriptor& m = model(c.model);
  Bytes stream;
  DVDATAREC r = {};
  r.pfnOutput = testing::appendOutput;
  r.pOutputContext = &stream;
  r.wSwathWidth = kWidth;
  r.bQuality = c.quality;
  r.bColorPlanes = c.planes;
  r.bBitsPerPixel = c.bitsPerPixel;
  r.bMediaType = c.mediaType;
  r.bDocumentType = c.documentType;
  r.bCompress = 1;
  r.bVerticalAdj = c.verticalAdj;
  r.bHorizontalAdj = c.horizontalAdj;
  r.bColorBidiAlign = 12;
  r.bMonoBidiAlign = 9;
  r.bPrinterId = c.printerId;
  r.bBorderless = c.borderless;
  r.wLeftMargin = c.leftMargin;
  r.wTopMargin = c.topMargin;
  if (c.borderless) {
    r.wTopOverspill = 12;
    r.wBottomOverspill = 20;
  }
  ASSERT_EQ(formatter::FCStartDoc(m, &r), 1);
  ASSERT_EQ(formatter::FCStartPage(m, &r), 1);
  auto* job = static_cast<formatter::FormatterJob*>(r.hFormatterJob);
  const int mode = static_cast<int>(job->PrintModeCode());
  const int res = static_cast<int>(job->ResolutionCode());
  // Resolution code 10 joins each colour with its light partner, this many
  // bytes to the right, at horizontal alignment 7.
  const bool joined = res == 10;
  const DWORD joinBytes = model(c.model).formatter.wideJoin ? 265 : 264;
  const std::vector<Ink> inks = testing::rasterLineInks(mode);
  const DWORD rowBytes = job->RowBytes();
  const DWORD stride = DWORD{static_cast<WORD>((kWidth + 7) / 8)} * multiplierOf(c.quality);
  const bool avoidComposite = mode == 12 && res == 0;

  std::mt19937 rng(99 + c.quality * 3 + c.planes);
  std::vector<Bytes> lines(kLines);
  std::vector<std::pair<DWORD, DWORD>> spans(kLines);
  for (DWORD y = 0; y < kLines; ++y) {
    Bytes& line = lines[y];
    line.assign(size_t{stride} * inks.size(), 0);
    if ((y > 200 && y < 480) || rng() % 4 == 0) continue;
    const DWORD f = rng() % rowBytes;
    const DWORD e = f + 1 + rng() % (rowBytes - f);
    int colours = 0;
    DWORD first = rowBytes, end = 0;
    for (size_t p = 0; p < inks.size(); ++p) {
      if (rng() % 3 == 0) continue;
      // Where all three colours hold dots the black of a 300-dpi CMYK page goes through the colour pen.
      if (avoidComposite && p < 3 && ++colours > 2) continue;
      for (DWORD b = f; b < e; ++b) {
        const uint8_t v = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);
        line[p * stride + b] = v;
        if (v) {
          first = std::min(first, b);
          end = std::max(end, b + 1);
        }
      }
    }
    spans[y] = {first, end};
  }
  // Two pages of the same lines: the second starts from where the first left the carriage.
  for (int pageNo = 0; pageNo < kPages; ++pageNo) {
    if (pageNo > 0) {
      ASSERT_EQ(formatter::FCStartPage(m, &r), 1);
    }
    for (DWORD y = 0; y < kLines; ++y) {
      if (spans[y].second > spans[y].first) {
        ASSERT_EQ(formatter::FCOutputStrip(m, &r, lines[y].data(), y, spans[y].first, spans[y].second), 1);
      }
    }
    formatter::FCEndPage(m, &r);
  }
  formatter::FCEndDoc(m, &r);

  DecodeSettings s;
  s.model = &m;
  s.printerId = c.printerId == 3 ? 1 : c.printerId;
  s.resolutionCode = res;
  s.mediaTypeClass = c.mediaType;
  s.leftMargin = c.leftMargin;
  s.topMargin = c.topMargin;
  s.borderless = c.borderless;
  s.overspill = {r.wTopOverspill, r.wBottomOverspill, r.wLeftOverspill, r.wRightOverspill};
  const DecodeResult d = decodeStream(stream, s);
  ASSERT_TRUE(d) << "offset " << d.error.offset << ": " << d.error.message;
  EXPECT_TRUE(d.job.endedNormally);
  ASSERT_EQ(d.job.pages.size(), size_t{kPages});
  for (const DecodedPage& page : d.job.pages) {
    SCOPED_TRACE(&page - d.job.pages.data());
    EXPECT_EQ(page.dotsOffPage, 0u);
    EXPECT_FALSE(page.swaths.empty());

    EXPECT_EQ(page.joinedRows, joined);
    // Expected: each input dot at every print row of its line.
    std::array<DotPlane, kInkCount> want;
    for (DWORD y = 0; y < kLines; ++y)
      for (size_t p = 0; p < inks.size(); ++p)
        for (DWORD b = 0; b < rowBytes; ++b) {
          const uint8_t v = lines[y][p * stride + b];
          Ink ink = inks[p];
          DWORD byte = b;
          if (joined && p >= 3) {
            ink = inks[p - 3];
            byte += joinBytes;
          }
          for (int bit = 0; bit < 8; ++bit)
            if (v & (0x80 >> bit))
              for (uint16_t rep = 0; rep < page.rowsPerLine; ++rep)
                want[size_t(ink)].set(y * page.rowsPerLine + rep, byte * 8 + bit);
        }
    int mismatches = 0;
    for (size_t ink = 0; ink < kInkCount; ++ink) {
      const DotPlane& got = page.planes[ink];
      const uint32_t rows = std::max(got.rows(), want[ink].rows());
      const uint32_t cols = std::max(got.columns(), want[ink].columns());
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < cols; ++x)
          if (got.test(y, x) != want[ink].test(y, x) && ++mismatches <= 8)
            ADD_FAILURE() << inkName(Ink(ink)) << " row " << y << " column " << x << ": decoded " << got.test(y, x);
    }
    EXPECT_EQ(mismatches, 0);
    // Masks split a row's dots over passes, so the reports match swath by
    // swath; two-bit colours report both planes and are left out.
    if (mode != 13 && mode != 14 && mode != 20 && !joined) {
      for (const SwathRecord& sw : page.swaths) {
        EXPECT_EQ(sw.reportedDots, sw.decodedDots) << "swath at " << sw.offset;
      }
    }
  }
}

const PageCase kCases[] = {
    // name, model, id, quality, planes, bpp, media type, document, borderless, vertical, left, top[, horizontal]
    {"kf_300_black", ModelId::kf, 0, 0, 1, 1, 0, 0, 0, 7, 0, 0},
    {"kd_300_cmyk_id2", ModelId::kd, 2, 0, 4, 1, 0, 0, 0, 9, 10, 20},
    {"kf_300_six", ModelId::kf, 1, 0, 6, 1, 0, 0, 0, 4, 3, 0},
    {"kf_600_cmyk", ModelId::kf, 0, 2, 4, 1, 0, 0, 0, 7, 25, 12},
    {"kd_600_cmyk_photo_id1", ModelId::kd, 1, 2, 4, 1, 0, 2, 0, 9, 0, 0},
    {"kf_600_black_photo", ModelId::kf, 0, 2, 1, 1, 0, 2, 0, 7, 0, 0},
    {"kd_600_cmy2", ModelId::kd, 0, 2, 3, 2, 0, 0, 0, 7, 0, 0},
    {"kf_600media_six2", ModelId::kf, 1, 2, 6, 2, 1, 0, 0, 7, 0, 0},
    {"kf_1200_cmyk", ModelId::kf, 0, 4, 4, 1, 0, 0, 0, 7, 0, 0},
    {"kd_1200_cmyk_id1", ModelId::kd, 1, 4, 4, 1, 0, 0, 0, 3, 8, 8},
    {"kf_2400_six", ModelId::kf, 2, 5, 6, 1, 0, 0, 0, 7, 0, 0},
    {"kd_4800_cmyk", ModelId::kd, 0, 6, 4, 1, 0, 0, 0, 7, 0, 0},
    {"kf_borderless_600_cmyk", ModelId::kf, 0, 2, 4, 1, 0, 0, 1, 7, 0, 0},
    {"kd_borderless_1200_six", ModelId::kd, 0, 4, 6, 1, 0, 0, 1, 7, 0, 0},
    {"kf_special1200", ModelId::kf, 1, 4, 6, 1, 2, 0, 0, 7, 0, 0, 7},
    {"kd_special1200", ModelId::kd, 1, 4, 6, 1, 2, 0, 0, 7, 4, 6, 7},
};

INSTANTIATE_TEST_SUITE_P(Pages, DecoderE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::decode
