// The printer models: one descriptor per model, the only place where models differ.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

enum class Family : uint8_t { A, B };

enum class ModelId : uint8_t { kd, kf, rh, rj, rn, rt };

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
  bool colourMode2 = true;   // false: table 1 takes the colour class of table 0
  bool sevenInkLut = false;  // LUT key 1 converts seven planes; keys 2 and 3 nothing
};

// Formatter (family A): how the two head groups of the special 1200-dpi mode
// are joined, and which small photo sizes count as media-size class 1.
struct FormatterRules {
  bool wideJoin = false;               // joined rows keep 536 bytes past the span; alignment in 2/3 steps
  bool photoSizesByPrinterId = false;  // sizes 18, 19, 22, 51, 52 are class 1 for printer id 1
  bool pairedLines = false;            // paired resolution codes: each even line waits for its odd partner
};

struct ModelDescriptor {
  ModelId id;
  Family family;
  std::string_view prefix;  // file-name prefix: "kd" in "qvkdcore.so", "qvkdclr1.dll"
  bool hasCore;             // rt has no imaging core of its own
  // Imaging core: render dpi (x and y) of the Best resolution row.
  uint16_t bestRenderDpi;
  // Imaging core: ink planes of inksets 0..3 (rh describes its seven-ink set here).
  std::array<uint8_t, 4> inksetPlanes;

  // Imaging core: colour tables (family A rules unless the row says otherwise).
  ColorTableRules colorTables{};
  FormatterRules formatter{};

  bool isFamilyA() const { return family == Family::A; }
};

// Every model, in the order kd, kf, rh, rj, rn, rt.
std::span<const ModelDescriptor> allModels();
const ModelDescriptor& model(ModelId id);
// Looked up by prefix ("kd"); nullptr when unknown.
const ModelDescriptor* findModel(std::string_view prefix);

}  // namespace qv
