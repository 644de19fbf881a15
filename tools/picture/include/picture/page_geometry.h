// The sheet a page is printed on, as the driver framework describes it to the
// rendering plug-in: a Letter sheet in portrait, its printable area and the
// render resolution of the chosen quality, all in render dots.
#pragma once

#include <cstdint>

#include "models/model.h"

namespace qv::picture {

// Quality codes of the job record (what the print dialog's choice maps to).
enum class QualityCode : uint32_t { Draft = 1, Normal = 2, Presentation = 3, Best = 4 };

struct PageGeometry {
  uint32_t renderDpi = 0;
  uint32_t physicalWidth = 0, physicalHeight = 0;
  uint32_t offsetX = 0, offsetY = 0;  // top-left of the printable area on the sheet
  uint32_t printableWidth = 0, printableHeight = 0;
};

// The resolution the framework renders at for a quality: Draft at 300 dpi,
// the others at 600, Best at the model's own Best resolution.
uint32_t renderDpi(const ModelDescriptor& model, QualityCode quality);

// Letter, 8.5 x 11 in, with 1/4-inch side and top margins and a 1/2-inch
// bottom margin: an 8-inch printable width, the widest line the core takes.
PageGeometry letterPage(uint32_t renderDpi);

// A sheet of `width` x `height` (portrait, 1/300 in) with Letter's margins.
PageGeometry sheetPage(uint32_t renderDpi, uint32_t width, uint32_t height);

// The same sheet as a landscape page shows it to the application: turned a
// quarter, the page's left edge along the sheet's top and its bottom edge
// along the sheet's left, so the sheet's top margin is the page's left one,
// its bottom margin the page's right one and its right margin the page's top.
PageGeometry landscapeOf(const PageGeometry& sheet);

}  // namespace qv::picture
