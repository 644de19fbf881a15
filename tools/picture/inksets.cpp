#include "picture/inksets.h"

#include "models/ui_profile.h"

namespace qv::picture {
namespace {

constexpr uint32_t kInksetCount = 4;

std::string_view layoutName(ColorLayout layout) {
  switch (layout) {
    case ColorLayout::Grey: return "black";
    case ColorLayout::CMY: return "cmy";
    case ColorLayout::CMYK: return "cmyk";
    case ColorLayout::Six: return "cmykcm";
    case ColorLayout::Seven: return "seven";
  }
  return {};
}

}  // namespace

std::string_view inksetName(const ModelDescriptor& model, uint32_t code) {
  if (code >= kInksetCount) return {};
  const int8_t key = model.colorTables.inksetKey[code];
  if (key < 0 || static_cast<size_t>(key) >= model.colorDataLayouts().size()) return {};
  return layoutName(model.colorDataLayouts()[static_cast<size_t>(key)]);
}

std::vector<InksetChoice> inksetsOf(const ModelDescriptor& model) {
  std::vector<InksetChoice> sets;
  for (uint32_t code = 0; code < kInksetCount; ++code) {
    const std::string_view name = inksetName(model, code);
    if (!name.empty() && cartridgesForInkset(model, code)) sets.push_back({name, code});
  }
  return sets;
}

std::optional<InksetChoice> findInkset(const ModelDescriptor& model, std::string_view name) {
  for (const InksetChoice& c : inksetsOf(model))
    if (c.name == name) return c;
  return std::nullopt;
}

std::string inksetNames(const ModelDescriptor& model, const char* separator) {
  std::string s;
  for (const InksetChoice& c : inksetsOf(model)) s += (s.empty() ? "" : separator) + std::string(c.name);
  return s;
}

}  // namespace qv::picture
