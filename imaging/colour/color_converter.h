// Color_Converter: a page's colour conversion. Picks the page's two colour
// tables once, then turns each RGB row into ink plane rows and stores them in
// the page's raster.
#pragma once

#include <memory>

#include "colour/color_table.h"
#include "colour/lut_engine.h"
#include "models/model.h"
#include "platform/types.h"

namespace qv::imaging {

class Page_Raster;

// Results of Color_Converter::Setup.
enum : DWORD { kSetupReady = 0, kSetupFailed = 1 };
// Results of Color_Converter::Convert_Row.
enum : DWORD { kRowStored = 0, kRowMissingInput = 1, kRowMissingPlane = 2, kRowColumnRefused = 4 };
// Band lengths are 16-bit on the interface: a longer row converts to nothing.
constexpr DWORD kMaxRowPixels = 0xFFFF;

class Color_Converter {
 public:
  // `length`: pixels per row of the band the converter is made for.
  Color_Converter(const ModelDescriptor& model, DWORD length);
  ~Color_Converter();
  Color_Converter(const Color_Converter&) = delete;
  Color_Converter& operator=(const Color_Converter&) = delete;

  // Chooses the tables and allocates the row buffer and the engine.
  DWORD Setup(DWORD colourMode, DWORD mediaType, Page_Raster* raster, const Color_Table_Resource& colorTable,
              DWORD quality, DWORD documentType);

  // Converts n pixels (3 bytes each) and stores the plane rows at column x.
  DWORD Convert_Row(const BYTE* row, DWORD x, DWORD n);

  // Another engine on the chosen table (read through `tableSlot`), for a
  // thread of its own; null when memory runs out or before Setup.
  Color_LUT_Engine* New_Engine(const BYTE* const* tableSlot) const;
  // Converts n pixels (at most kMaxRowPixels) with `engine` into plane rows
  // of n bytes each at `planes`, the bytes Convert_Row stores.
  static void Convert_Pixels(Color_LUT_Engine& engine, const BYTE* row, DWORD n, BYTE* planes);

  // What Setup chose (for traces and tests).
  const Color_Table_Selection& Selection() const { return selection_; }
  const BYTE* Table(int i) const { return tables_[i]; }
  const BYTE* Table_Slot() const { return table_slot_; }
  DWORD Plane_Count() const { return plane_count_; }

 private:
  bool Ensure_Row_Capacity(DWORD n);

  const ModelDescriptor& model_;
  Page_Raster* raster_ = nullptr;
  DWORD plane_count_ = 0;
  DWORD capacity_;  // pixels the row buffer holds per plane
  std::unique_ptr<BYTE[]> row_buffer_;
  Color_LUT_Engine* engine_ = nullptr;
  const BYTE* table_slot_ = nullptr;
  const BYTE* tables_[2] = {nullptr, nullptr};
  Color_Table_Selection selection_;
};

}  // namespace qv::imaging
