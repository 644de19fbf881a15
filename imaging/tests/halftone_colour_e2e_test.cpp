// Colour pages through the core's exports, the real colour conversion, the
// raster and the colour halftone kernels, into the recording formatter: the
// row layout of every ink set and kernel, the rules visible in the rows (one
// dot size per position, empty large-dot rows at kind 11, no light ink under
// a firing dark ink in family A), and the page's ink counts in the record.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/core_harness.h"

namespace qv::testing {
namespace {

using imaging::Print_Job;

struct Quality {
  const char* name;
  DWORD code;
  DWORD render_dpi;
};
const Quality kQualities[] = {{"Draft", kQualityDraft, 300},
                              {"Normal", kQualityNormal, 600},
                              {"Presentation", kQualityPresentation, 600},
                              {"Best", kQualityBest, 600}};

struct Ink_Set {
  const char* name;
  DWORD code;
  DWORD plain_rows;    // one dot size
  DWORD layered_rows;  // small and large rows for C, M, Y
};
const Ink_Set kInkSets[] = {{"CMY", kInkCMY, 3, 6}, {"CMYK", kInkCMYK, 4, 7}, {"CMYKcm", kInkCMYKcm, 6, 9}};

// The formatter's counter of each row: C, M, Y, then K (four inks) or light
// cyan, light magenta, K (six inks); both dot sizes count for their ink.
std::vector<int> Counter_Of_Rows(DWORD inkset, DWORD rows) {
  switch (rows) {
    case 3: return {0, 1, 2};
    case 4: return {0, 1, 2, 3};
    case 6: return inkset == kInkCMY ? std::vector<int>{0, 0, 1, 1, 2, 2} : std::vector<int>{0, 1, 2, 3, 4, 5};
    case 7: return {0, 0, 1, 1, 2, 2, 3};
    case 9: return {0, 0, 1, 1, 2, 2, 3, 4, 5};
    default: return {};
  }
}

// A photo-like band: smooth hue and lightness changes across and down,
// from white through tints and full colours to near black.
void Photo_Band(std::vector<BYTE>& pixels, DWORD width, DWORD rows, DWORD first_row) {
  pixels.resize(size_t{width} * rows * 3);
  for (DWORD y = 0; y < rows; ++y)
    for (DWORD x = 0; x < width; ++x) {
      const double t = static_cast<double>(x) / width;
      const double light = 0.5 + 0.5 * std::cos(6.283 * (t * 3 + 0.05 * (y + first_row)));
      BYTE* p = pixels.data() + (size_t{y} * width + x) * 3;
      p[0] = static_cast<BYTE>(255 * light * (0.5 + 0.5 * std::sin(6.283 * t)));
      p[1] = static_cast<BYTE>(255 * light * (0.5 + 0.5 * std::sin(6.283 * t + 2.1)));
      p[2] = static_cast<BYTE>(255 * light * (0.5 + 0.5 * std::sin(6.283 * t + 4.2)));
    }
}

struct Page_Result {
  DWORD rows = 0;
  DWORD row_bytes = 0;
  uint32_t kind = 0;
  size_t strips = 0;
  std::array<DWORD, kInkUsageCounters> counts{};
  bool both_levels = false;       // a position with small and large dot of one ink
  bool large_dots = false;        // any large dot at all
  bool dark_and_light = false;    // a position where C (or M) and its light ink both fired
};

template <class F>
Page_Result Run_Page(CoreHarness<F>& h, const Ink_Set& ink, DWORD band_rows) {
  Page_Result r;
  const auto* raster = static_cast<Print_Job*>(h.b.pJob)->Current_Page()->Current_Raster();
  EXPECT_NE(raster, nullptr);
  if (!raster) return r;
  r.rows = raster->Plane_Count();
  r.row_bytes = raster->Row_Bytes();
  r.kind = raster->Print_Mode();
  const std::vector<int> counter = Counter_Of_Rows(ink.code, r.rows);
  h.fmt.layout = LineLayout{r.rows, r.row_bytes, counter};

  const DWORD width = h.b.dwRightMargin;
  for (DWORD y = 0; y < band_rows; y += 4) {
    Photo_Band(h.pixels, width, 4, y);
    h.b.pBandData = h.pixels.data();
    h.b.dwBandHeight = 4;
    h.b.dwBandLength = width;
    h.b.dwBandRowBytes = width * 3;
    h.b.dwBandY = y;
    EXPECT_EQ(h.sendImage(), 1);
  }

  const bool layered = r.rows == ink.layered_rows;
  const bool six = ink.code == kInkCMYKcm;
  const auto row = [&](const FcCall* c, DWORD i) { return c->lineBytes.data() + size_t{i} * r.row_bytes; };
  for (const FcCall* c : h.fmt.callsOf(FcKind::OutputStrip)) {
    ++r.strips;
    for (DWORD i = 0; i < r.rows; ++i)
      for (DWORD b = 0; b < r.row_bytes; ++b) r.counts[counter[i]] += std::popcount(unsigned{row(c, i)[b]});
    for (DWORD b = 0; b < r.row_bytes; ++b) {
      if (layered) {
        for (DWORD p = 0; p < 3; ++p) {
          r.both_levels |= (row(c, 2 * p)[b] & row(c, 2 * p + 1)[b]) != 0;
          r.large_dots |= row(c, 2 * p + 1)[b] != 0;
        }
      }
      if (six) {
        // Dark cyan / magenta (both sizes) against light cyan / magenta.
        const BYTE cyan = layered ? row(c, 0)[b] | row(c, 1)[b] : row(c, 0)[b];
        const BYTE magenta = layered ? row(c, 2)[b] | row(c, 3)[b] : row(c, 1)[b];
        const BYTE light_cyan = row(c, layered ? 6 : 3)[b];
        const BYTE light_magenta = row(c, layered ? 7 : 4)[b];
        r.dark_and_light |= (cyan & light_cyan) != 0 || (magenta & light_magenta) != 0;
      }
    }
  }
  return r;
}

template <class F>
class ColourPages : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(ColourPages, Families);

TYPED_TEST(ColourPages, EveryInkSetQualityAndMediaReachesTheFormatterInItsRowsAndCountsItsInk) {
  constexpr DWORD kBandRows = 12;
  for (const auto& ink : kInkSets)
    for (const auto& q : kQualities)
      for (DWORD media : {kMediaPlain, kMediaGlossy})
        for (DWORD document : {0u, 1u}) {  // photo, graphic
          SCOPED_TRACE(::testing::Message() << ink.name << " " << q.name << (media == kMediaPlain ? " plain" : " glossy")
                                            << (document ? " graphic" : " photo"));
          CoreHarness<TypeParam> h;
          const DWORD dpi = !TypeParam::kIsA && q.code == kQualityBest ? 1200 : q.render_dpi;
          h.setPage(dpi);
          h.b.dwQuality = q.code;
          h.b.dwInkset = ink.code;
          h.b.dwMediaType = media;
          h.b.dwDocumentType = document;
          ASSERT_EQ(h.createPrinter(), 1);
          ASSERT_EQ(h.createJob(), 1);
          ASSERT_EQ(h.startPage(), 1);
          const Page_Result r = Run_Page(h, ink, kBandRows);
          ASSERT_EQ(h.endPage(), 1);
          ASSERT_EQ(h.endJob(), 1);

          EXPECT_TRUE(r.rows == ink.plain_rows || r.rows == ink.layered_rows) << r.rows << " rows";
          EXPECT_TRUE(h.fmt.orderErrors.empty()) << h.fmt.orderErrors.front();
          EXPECT_GE(r.strips, kBandRows) << "every row of a photo carries dots";
          EXPECT_FALSE(r.both_levels) << "a position holds one dot size";
          // Two-pass kinds diffuse each line twice; the rule holds within a pass.
          const bool two_pass = r.kind == 4 || r.kind == 5 || r.kind == 7;
          if (ink.code == kInkCMYKcm && TypeParam::kIsA && !two_pass) {
            EXPECT_FALSE(r.dark_and_light) << "no light ink where its dark ink fired";
          }
          // The page's counters land in the record by ink set.
          EXPECT_EQ(h.b.dwInkCyan, r.counts[0]);
          EXPECT_EQ(h.b.dwInkMagenta, r.counts[1]);
          EXPECT_EQ(h.b.dwInkYellow, r.counts[2]);
          EXPECT_GT(r.counts[0] + r.counts[1] + r.counts[2], 0u);
          if (ink.code == kInkCMYK) {
            EXPECT_EQ(h.b.dwInkBlack, r.counts[3]);
          }
          if (ink.code == kInkCMYKcm) {
            EXPECT_EQ(h.b.dwInkFifth, r.counts[3]) << "light cyan";
            EXPECT_EQ(h.b.dwInkSixth, r.counts[4]) << "light magenta";
            EXPECT_EQ(h.b.dwInkBlack, r.counts[5]);
          }
        }
}

// Kind 11 (CMY or CMYK, Normal, plain paper, not a photo) writes the layered
// row layout with its large-dot rows empty; a photo at Normal uses the
// two-size kernel, whose large dots do appear.
TEST(ColourPagesFamilyA, KindElevenLeavesTheLargeDotRowsEmpty) {
  for (DWORD inkset : {kInkCMY, kInkCMYK}) {
    for (DWORD document : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << "inkset " << inkset << " document " << document);
      CoreHarness<FamilyA> h;
      h.setPage(600);
      h.b.dwQuality = kQualityNormal;
      h.b.dwInkset = inkset;
      h.b.dwMediaType = kMediaPlain;
      h.b.dwDocumentType = document;
      ASSERT_EQ(h.createPrinter(), 1);
      ASSERT_EQ(h.createJob(), 1);
      ASSERT_EQ(h.startPage(), 1);
      const Ink_Set& ink = kInkSets[inkset == kInkCMY ? 0 : 1];
      const Page_Result r = Run_Page(h, ink, 8);
      ASSERT_EQ(h.endPage(), 1);
      ASSERT_EQ(r.rows, ink.layered_rows);
      EXPECT_EQ(r.large_dots, document == 0);
    }
  }
}

TEST(ColourPagesFamilyB, LightInksMayFireUnderTheirDarkInks) {
  CoreHarness<FamilyB> h;
  h.setPage(600);
  h.b.dwQuality = kQualityNormal;
  h.b.dwInkset = kInkCMYKcm;
  h.b.dwMediaType = kMediaGlossy;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  const Page_Result r = Run_Page(h, kInkSets[2], 12);
  ASSERT_EQ(h.endPage(), 1);
  EXPECT_TRUE(r.dark_and_light);
}

}  // namespace
}  // namespace qv::testing
