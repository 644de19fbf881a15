// The imaging core's per-model tables and rules: data of the model table
// (models/models.def).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qv {

// Imaging core: how the quality class of a page's colour tables is chosen.
enum class ColorQualityRule : uint8_t {
  PlainNormalDraftForCmyCmyk,  // Normal on plain paper counts as Draft for CMY/CMYK, not PHOTO
  PlainNormalDraftAnyInkset,   // the same whatever the inkset
  ByQuality,                   // Draft..Best are classes 0..3
};

// Imaging core: colour-table keys and LUT converters of a model.
struct ColorTableRules {
  std::array<int8_t, 5> inksetKey{0, 1, 2, 3, -1};  // core inkset 0..4 -> key k0; -1: no table
  ColorQualityRule qualityRule = ColorQualityRule::PlainNormalDraftForCmyCmyk;
  bool colourMode2 = true;   // colour mode 2 exists; false: table 1 takes the colour class of table 0
  bool sevenInkLut = false;  // LUT key 1 converts seven planes; keys 2 and 3 nothing
};

// Ink layout of a colour-data table set (the generated colour-data libraries).
enum class ColorLayout : uint8_t { Grey, CMY, CMYK, Six, Seven };

// bMediaSize by the core's paper-size index. 255 is the custom size.
inline constexpr uint8_t kMediaSizeCodesFull[] = {
    0,  6,  16, 1,  2,  3,  4,  9,  18, 21, 20, 19, 8,  24, 10, 11, 12, 13,  15,  14,
    17, 23, 40, 41, 42, 43, 44, 45, 46, 255, 36, 38, 253, 254, 47, 50, 48, 19, 51, 52};
// Without the small sizes of its own (0) nor L and 2L (the code stays as it was).
inline constexpr uint8_t kMediaSizeCodesBasic[] = {
    0,  6, 16, 1, 2, 3, 4, 9, 18, 21, 20, 19, 8, 0,   10,  11,  12, 13, 15, 14,
    17, 0, 0,  0, 0, 0, 0, 0, 0,  255, 0,  0,  253, 254, 47, 50, 48, 19};

// The imaging core of a model, as rules named for what they decide.
struct CoreRules {
  // Render dpi (x and y) of the Best resolution row.
  uint16_t bestRenderDpi = 600;
  // Ink planes of inksets 0..3 (a seven-ink set is described here).
  std::array<uint8_t, 4> inksetPlanes{1, 3, 4, 6};
  ColorTableRules colorTables{};
  // Ink layouts of the colour-data tables by inkset key 0..3.
  std::array<ColorLayout, 4> colorDataLayouts{ColorLayout::Grey, ColorLayout::CMY, ColorLayout::CMYK,
                                              ColorLayout::Six};
  std::span<const uint8_t> mediaSizeCodes = kMediaSizeCodesBasic;
  // The record's fields past byte 51 (page option, printer id, borderless
  // flag, overspills) are filled.
  bool fillsRecordTail = false;
  // Borderless pages: the overspill geometry, the scaled raster, and a swath
  // width set again at every page.
  bool printsBorderless = false;
  // A four- or six-ink job on an envelope or small size prints with colour ink.
  bool colourOnlyOnEnvelopes = false;
  // Glossy pages with colour ink take the glossy resolution rows and quality codes.
  bool glossyColourQuality = false;
  // Paper codes 34 and 35 are the L and 2L photo sizes.
  bool photoSizesL = false;
  // The 4800-dpi print modes and the fine halftone kinds and type exist.
  bool fineHalftoneModes = false;
  // The API and formatter trace monitors exist.
  bool traces = false;
  // Pages go through the seven-ink raster and its halftone module.
  bool sevenInkRaster = false;
  // The raster's output width is rounded up to whole words of this many dots.
  uint16_t outputWidthAlign = 1;
};

}  // namespace qv
