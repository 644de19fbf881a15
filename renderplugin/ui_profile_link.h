// The model's profile as the support library asks for it, answered from the
// UI library's exports that the rendering module bound; and the ink totals
// a pair of cartridge kinds books on.
#pragma once

#include <algorithm>
#include <string>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "renderplugin/render_module.h"

namespace qv::render {

class UiProfileLink final : public drv::ModelProfileLink {
 public:
  explicit UiProfileLink(const RenderModule& m) : m_(m) {}
  const drv::CartridgeRules& cartridges() const override { return drv::cartridgeRulesFor(*m_.model); }
  void OEMGetNumAlignValues(DWORD* counts) const override {
    std::fill_n(counts, drv::kMaxCombinations, DWORD{1});
    if (m_.ui.getNumAlignValues != nullptr) m_.ui.getNumAlignValues(counts);
  }
  LONG alignDefault(DWORD, DWORD) const override { return 0; }
  std::u16string_view GetOEMPrefix() const override {
    prefix_ = prefix(m_);
    return prefix_;
  }

  // The model's file-name prefix ("qvkd"), empty without the export.
  static std::u16string prefix(const RenderModule& m) {
    char16_t buffer[MAX_PATH] = {};
    if (m.ui.getOemPrefix != nullptr) m.ui.getOemPrefix(buffer);
    buffer[MAX_PATH - 1] = 0;
    return buffer;
  }

 private:
  const RenderModule& m_;
  mutable std::u16string prefix_;
};

// Indexes into InkLevels. Family A keeps eighteen totals with three kinds
// per colour, family B eleven with two and no alternative colours (−1).
struct InkSlots {
  int black, cyan, magenta, yellow, photoK, photoC, photoM, altC, altM, altY;
};

inline InkSlots slotsFor(const drv::CartridgeRules& rules, DWORD left, DWORD right) {
  auto either = [&](DWORD kind) { return left == kind || right == kind; };
  if (rules.inkLevelNames.size() >= drv::kMaxInkLevels) {
    const int black = either(drv::kCartBlackHigh) ? 1 : either(drv::kCartBlack0) ? 2 : 0;
    const int colour = either(drv::kCartColourHigh) ? 1 : either(drv::kCartColour0) ? 2 : 0;
    return {black, 3 + colour, 6 + colour, 9 + colour, 12, 13, 14, 15, 16, 17};
  }
  const int black = either(drv::kCartBlackHigh) ? 1 : 0;
  const int colour = either(drv::kCartColourHigh) ? 1 : 0;
  return {black, 2 + colour, 4 + colour, 6 + colour, 8, 9, 10, -1, -1, -1};
}

}  // namespace qv::render
