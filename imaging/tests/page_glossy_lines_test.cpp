// Colour pages on glossy paper print at twice the render density vertically
// at every quality, Draft included (300 render lines, 600 print lines): each
// pixel row becomes output lines 2r and 2r + 1.
#include <gtest/gtest.h>

#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/core_harness.h"

namespace qv::testing::page_glossy_lines_test {
namespace {

TEST(GlossyColourPages, EveryPixelRowBecomesTwoOutputLines) {
  struct Case {
    const char* name;
    DWORD qualityCode, renderDpi, mode;
  };
  const Case kCases[] = {{"Draft", kQualityDraft, 300, 10},
                         {"Normal", kQualityNormal, 600, 3},
                         {"Presentation", kQualityPresentation, 600, 5},
                         {"Best", kQualityBest, 600, 8}};
  for (const auto& c : kCases)
    for (DWORD ink : {kInkCMY, kInkCMYKcm}) {
      SCOPED_TRACE(std::string(c.name) + " ink " + std::to_string(ink));
      CoreHarness<FamilyA> h;
      h.setPage(c.renderDpi);
      h.b.dwQuality = c.qualityCode;
      h.b.dwMediaType = kMediaGlossy;
      h.b.dwInkset = ink;
      ASSERT_EQ(h.createPrinter(), 1);
      ASSERT_EQ(h.createJob(), 1);
      ASSERT_EQ(h.startPage(), 1);
      const imaging::Raster* raster =
          static_cast<imaging::Print_Job*>(h.b.pJob)->Current_Page()->Current_Raster();
      ASSERT_NE(raster, nullptr);
      EXPECT_EQ(raster->Print_Mode(), c.mode);
      ASSERT_EQ(h.sendRows(0, 64, 2, 0, 0, 0), 1);
      ASSERT_EQ(h.sendRows(5, 64, 1, 0, 0, 0), 1);
      std::vector<DWORD> lines;
      for (const FcCall* s : h.fmt.callsOf(FcKind::OutputStrip)) lines.push_back(s->line);
      EXPECT_EQ(lines, (std::vector<DWORD>{0, 1, 2, 3, 10, 11}));
      ASSERT_EQ(h.endPage(), 1);
    }
}

}  // namespace
}  // namespace qv::testing::page_glossy_lines_test
