// What a protocol-A printer knows of itself: where its pens sit on the
// carriage and where its paper starts, per printer id, in carriage units
// (4,800 per inch) and paper units (1,200 per inch). The reader needs them to
// turn carriage positions and paper moves back into page columns and rows.
#pragma once

#include <array>
#include <cstdint>

#include "models/model.h"

namespace qv::decode {

// The base of page-start value 2 is chosen by media: size class 2, else size
// class 1, else type classes 2, 3 and 5, else standard.
enum class PaperStartRow : uint8_t { Standard, SizeClass1, TypeClass235, SizeClass2 };
inline constexpr size_t kPaperStartRows = 4;

struct PrinterGeometry {
  int32_t carriageOffset;   // added to the page's left offset
  int32_t topConstant;      // added to the page's top offset
  int32_t columnReference;  // column 0 lies this far right of home
  int32_t blackPhotoPen;    // the black and photo pens lie this far right of column 0
  int32_t colourPen;        // the colour pen lies this far left of column 0
  int32_t colourTrim;       // the colour pen's own alignment trim, in 8-unit steps
  int32_t k1, k2, k3;       // right-to-left print corrections
  std::array<uint16_t, kPaperStartRows> paperStart;  // base of page-start value 2
};

// The carriage's home, where every position is counted from.
inline constexpr int32_t kHomePosition = 8192;

// Each printer id is a build of its own (ids 0 and 2 differ only in the
// carriage offset); id 3 names the printer of id 1.
enum class PrinterBuild : uint8_t { Id0, Id1, Id2 };

// Null when the model is not a protocol-A printer.
const PrinterGeometry* printerGeometry(ModelId model, PrinterBuild build);

PaperStartRow paperStartRow(int32_t mediaSizeClass, int32_t mediaTypeClass);

}  // namespace qv::decode
