// The page that qvprint renders must be the page the core expects: the same
// render resolution per quality, and an area no wider than the core's line.
#include "picture/page_geometry.h"

#include <gtest/gtest.h>

#include "job/resolution_table.h"

namespace qv::picture {
namespace {

TEST(PageGeometry, RendersAtTheCoresResolution) {
  for (const ModelDescriptor& m : allModels()) {
    if (!m.hasCore) continue;
    for (QualityCode q : {QualityCode::Draft, QualityCode::Normal, QualityCode::Presentation, QualityCode::Best})
      for (bool glossy : {false, true}) {
        SCOPED_TRACE(::testing::Message() << m.prefix << " quality " << static_cast<int>(q) << " glossy " << glossy);
        // The core's quality index is the code less one.
        const auto row = imaging::Resolution_For(m, static_cast<DWORD>(q) - 1, glossy);
        EXPECT_EQ(renderDpi(m, q), row.renderX);
        EXPECT_EQ(row.renderX, row.renderY);
      }
  }
}

TEST(PageGeometry, LetterFitsTheCoresEightInchLine) {
  for (uint32_t dpi : {300u, 600u, 1200u}) {
    SCOPED_TRACE(dpi);
    const PageGeometry g = letterPage(dpi);
    EXPECT_EQ(g.physicalWidth, dpi * 17 / 2);
    EXPECT_EQ(g.physicalHeight, dpi * 11);
    EXPECT_LE(g.printableWidth, dpi * 8);
    EXPECT_LE(g.offsetX + g.printableWidth, g.physicalWidth);
    EXPECT_LE(g.offsetY + g.printableHeight, g.physicalHeight);
    EXPECT_EQ(g.offsetX % (dpi / 300), 0u);
  }
}

}  // namespace
}  // namespace qv::picture
