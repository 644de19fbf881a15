#include "picture/page_geometry.h"

namespace qv::picture {
namespace {

// Letter geometry on the 300-dpi grid.
constexpr uint32_t kGridDpi = 300;
constexpr uint32_t kLetterWidth = 2550;   // 8.5 in
constexpr uint32_t kLetterHeight = 3300;  // 11 in
constexpr uint32_t kSideMargin = 75;      // 1/4 in
constexpr uint32_t kTopMargin = 75;       // 1/4 in
constexpr uint32_t kBottomMargin = 150;   // 1/2 in

constexpr uint32_t kDraftDpi = 300;
constexpr uint32_t kStandardDpi = 600;

}  // namespace

uint32_t renderDpi(const ModelDescriptor& model, QualityCode quality) {
  switch (quality) {
    case QualityCode::Draft: return kDraftDpi;
    case QualityCode::Best: return model.bestRenderDpi;
    default: return kStandardDpi;
  }
}

PageGeometry letterPage(uint32_t dpi) { return sheetPage(dpi, kLetterWidth, kLetterHeight); }

PageGeometry sheetPage(uint32_t dpi, uint32_t width, uint32_t height) {
  const uint32_t scale = dpi / kGridDpi;
  PageGeometry g;
  g.renderDpi = dpi;
  g.physicalWidth = width * scale;
  g.physicalHeight = height * scale;
  g.offsetX = kSideMargin * scale;
  g.offsetY = kTopMargin * scale;
  g.printableWidth = (width - 2 * kSideMargin) * scale;
  g.printableHeight = (height - kTopMargin - kBottomMargin) * scale;
  return g;
}

PageGeometry landscapeOf(const PageGeometry& sheet) {
  PageGeometry g;
  g.renderDpi = sheet.renderDpi;
  g.physicalWidth = sheet.physicalHeight;
  g.physicalHeight = sheet.physicalWidth;
  g.offsetX = sheet.offsetY;
  g.offsetY = sheet.physicalWidth - sheet.offsetX - sheet.printableWidth;
  g.printableWidth = sheet.printableHeight;
  g.printableHeight = sheet.printableWidth;
  return g;
}

}  // namespace qv::picture
