#include "job/resolution_table.h"

#include <array>

namespace qv::imaging {
namespace {

using Rows = std::array<Resolution_Row, kQualityCount>;

constexpr Rows kPlainRows{{{300, 300, 300, 300}, {600, 600, 600, 600}, {600, 600, 1200, 1200},
                           {600, 600, 2400, 1200}, {0, 0, 0, 0}}};
constexpr Rows kGlossyRows{{{300, 300, 600, 600}, {600, 600, 1200, 1200}, {600, 600, 2400, 1200},
                            {600, 600, 4800, 1200}, {0, 0, 0, 0}}};

}  // namespace

Resolution_Row Resolution_For(const ModelDescriptor& model, DWORD quality, bool glossySet) {
  if (quality >= kQualityCount) return {0, 0, 0, 0};
  if (glossySet && model.core.glossyColourQuality) return kGlossyRows[quality];
  Resolution_Row row = kPlainRows[quality];
  if (quality == index(Print_Quality::Best)) row.renderX = row.renderY = model.bestRenderDpi;
  return row;
}

}  // namespace qv::imaging
