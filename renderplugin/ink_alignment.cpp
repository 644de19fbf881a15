// Ink bookkeeping after each page and the alignment values of a job.
#include <algorithm>
#include <cstdint>
#include <string>

#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "drvcommon/store_lock.h"
#include "platform/lasterror.h"
#include "render_device.h"

namespace qv::render {
namespace {

// The model's answers, as the UI library gives them.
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
    if (prefix_.empty() && m_.ui.getOemPrefix != nullptr) {
      char16_t buffer[260] = {};
      m_.ui.getOemPrefix(buffer);
      prefix_ = buffer;
    }
    return prefix_;
  }

 private:
  const RenderModule& m_;
  mutable std::u16string prefix_;
};

enum { kH, kV, kColorBidi, kMonoBidi };

// Family A's eighteen totals by index; family B keeps eleven in another order.
struct InkSlots {
  int black, cyan, magenta, yellow, photoK, photoC, photoM;
};

InkSlots slotsFor(const drv::CartridgeRules& rules, DWORD left, DWORD right) {
  auto either = [&](DWORD kind) { return left == kind || right == kind; };
  if (rules.inkLevelNames.size() >= 18) {
    const int black = either(drv::kCartBlackHigh) ? 1 : either(drv::kCartBlack0) ? 2 : 0;
    const int colour = either(drv::kCartColourHigh) ? 1 : either(drv::kCartColour0) ? 2 : 0;
    return {black, 3 + colour, 6 + colour, 9 + colour, 12, 13, 14};
  }
  const int black = either(drv::kCartBlackHigh) ? 1 : 0;
  const int colour = either(drv::kCartColourHigh) ? 1 : 0;
  return {black, 2 + colour, 4 + colour, 6 + colour, 8, 9, 10};
}

}  // namespace

BOOL buildAlignmentValues(DEVOBJ* devobj, RenderDevice& d, BYTE* alignment) {
  const RenderModule& m = *d.module;
  const HANDLE printer = devobj->hPrinter;
  if (drv::IsRemotePrinter(nullptr, printer)) {
    d.leftCartridge = drv::kCartNone;
    d.rightCartridge = drv::kCartNone;
    return TRUE;
  }
  UiProfileLink link(m);
  LONG values[drv::kMaxAlignValues] = {};
  DWORD left = 0;
  DWORD right = 0;
  if (!drv::ReadCartridgeTypes(nullptr, printer, &left, &right) ||
      !drv::ReadAlignValues(link, nullptr, printer, values)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  d.leftCartridge = left;
  d.rightCartridge = right;
  const DWORD c = mapInkset(m, left, right);
  auto v = [&](int n) { return static_cast<BYTE>(values[n - 1] & 0xFF); };
  switch (c) {
    case 1:
      alignment[kColorBidi] = v(1);
      break;
    case 2:
      alignment[kH] = v(1);
      alignment[kV] = v(2);
      alignment[kMonoBidi] = v(3);
      alignment[kColorBidi] = v(4);
      alignment[4] = v(5);
      alignment[5] = v(6);
      break;
    case 3:
      alignment[kH] = v(1);
      alignment[kV] = v(2);
      alignment[kMonoBidi] = v(3);
      alignment[kColorBidi] = v(4);
      break;
    default:
      alignment[kMonoBidi] = v(1);
      break;
  }
  alignmentMatch(c, alignment, values);
  return TRUE;
}

BOOL addPageInkUsage(DEVOBJ* devobj, RenderDevice& d, DWORD inkset, const DWORD* usage) {
  const drv::CartridgeRules& rules = drv::cartridgeRulesFor(*d.module->model);
  const HANDLE printer = devobj->hPrinter;
  // Other processes write the totals too: read, add and write as one.
  drv::PrinterStoreLock lock(nullptr, printer);
  if (!lock.held()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG levels[drv::kMaxInkLevels] = {};
  if (!drv::ReadInkLevels(rules, nullptr, printer, levels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const InkSlots s = slotsFor(rules, d.leftCartridge, d.rightCartridge);
  enum { kC, kM, kY, kK, kPhotoM, kPhotoC };
  int64_t totals[drv::kMaxInkLevels];
  for (DWORD i = 0; i < drv::kMaxInkLevels; ++i) totals[i] = levels[i];
  auto add = [&](int slot, DWORD counter) { totals[slot] += usage[counter]; };
  switch (inkset) {
    case 0:
      add(s.black, kK);
      break;
    case 1:
    case 2:
    case 3:
      add(s.cyan, kC);
      add(s.magenta, kM);
      add(s.yellow, kY);
      if (inkset == 2) add(s.black, kK);
      if (inkset == 3) {
        add(s.photoK, kK);
        add(s.photoC, kPhotoC);
        add(s.photoM, kPhotoM);
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // A long-used cartridge must never read as full: totals stop at the
  // largest value instead of wrapping.
  for (DWORD i = 0; i < drv::kMaxInkLevels; ++i)
    levels[i] = static_cast<LONG>(std::clamp<int64_t>(totals[i], 0, INT32_MAX));
  if (!drv::WriteInkLevels(rules, nullptr, printer, levels)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace qv::render
