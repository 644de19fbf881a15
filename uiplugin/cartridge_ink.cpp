#include "cartridge_ink.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "drvcommon/oem_ini.h"
#include "option_item_parts.h"
#include "platform/modules.h"
#include "platform/window.h"
#include "uiplugin/dialog_paint.h"

namespace qv::ui {
namespace {

constexpr UINT kNoCartridgeString = 23;
constexpr size_t kMaxNameChars = 260;

// The names of a type's ink totals (the largest counts) and its library
// name string.
struct TypeInfo {
  DWORD type;
  InkGroup group;
  std::array<std::u16string_view, 3> levels;
  UINT nameString;
  const char16_t* capacityValue;  // the printer-reported capacity, or null
};
const TypeInfo kTypes[] = {
    {drv::kCartBlack, InkGroup::black, {u"LevelK"}, 13, u"MaxBlackCapacity"},
    {drv::kCartPhoto, InkGroup::photo, {u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM"}, 15, nullptr},
    {drv::kCartColour, InkGroup::colour, {u"LevelC", u"LevelM", u"LevelY"}, 11, u"MaxColorCapacity"},
    {drv::kCartBlackHigh, InkGroup::black, {u"LevelK2"}, 14, u"MaxBlackCapacity"},
    {drv::kCartColourHigh, InkGroup::colour, {u"LevelC2", u"LevelM2", u"LevelY2"}, 12, u"MaxColorCapacity"},
    {drv::kCartBlack0, InkGroup::black, {u"LevelK0"}, 93, u"MaxBlackCapacity"},
    {drv::kCartColour0, InkGroup::colour, {u"LevelC0", u"LevelM0", u"LevelY0"}, 92, u"MaxColorCapacity"},
    {drv::kCartAltColour, InkGroup::altColour, {u"LevelAltC", u"LevelAltM", u"LevelAltY"}, 94, u"MaxAltColorCapacity"},
};

const drv::CartridgeKind* kindOf(const drv::CartridgeRules& rules, DWORD type) {
  if (type == drv::kCartNone) return nullptr;
  for (const drv::CartridgeKind& k : rules.kinds)
    if (k.type == type) return &k;
  return nullptr;
}

const TypeInfo* infoOf(const drv::CartridgeRules& rules, DWORD type) {
  if (!kindOf(rules, type)) return nullptr;
  for (const TypeInfo& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// Index of a total's name in the family's order.
std::optional<size_t> levelIndex(const drv::CartridgeRules& rules, std::u16string_view name) {
  for (size_t i = 0; i < rules.inkLevelNames.size() && i < drv::kMaxInkLevels; ++i)
    if (name == rules.inkLevelNames[i]) return i;
  return std::nullopt;
}

// Pictures from the first gauge id: ten black, ten colour, nine photo; the
// photo and alternative-colour kinds borrow the colour no-capacity picture.
constexpr WORD kBlackGauges = 0;
constexpr WORD kColourGauges = 10;
constexpr WORD kPhotoGauges = 20;

}  // namespace

InkGroup inkGroupOf(const drv::CartridgeRules& rules, DWORD type) {
  const TypeInfo* t = infoOf(rules, type);
  return t ? t->group : InkGroup::none;
}

uint32_t InkLevels::usedBy(const drv::CartridgeRules& rules, DWORD type) const {
  const TypeInfo* t = infoOf(rules, type);
  if (!t) return 0;
  uint32_t used = 0;
  for (std::u16string_view name : t->levels) {
    if (name.empty()) continue;
    if (auto i = levelIndex(rules, name)) used = std::max(used, static_cast<uint32_t>(values[*i]));
  }
  return used;
}

std::optional<SlotState> readSlotState(const UiModule& ui, LPCWSTR printer) {
  SlotState s;
  if (!drv::ReadCartridgeTypes(printer, nullptr, &s.left, &s.right)) return std::nullopt;
  if (!drv::ReadInkLevels(ui.profile.cartridges(), printer, nullptr, s.levels.values)) return std::nullopt;
  return s;
}

uint32_t capacityOf(const UiModule& ui, LPCWSTR printer, DWORD type) {
  const TypeInfo* t = infoOf(ui.profile.cartridges(), type);
  if (!t) return 0;
  const UiRules& rules = ui.profile.rules();
  if (rules.hasFeatureSwitches && ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY) && t->capacityValue) {
    DWORD reported = 0;
    return drv::ReadPrinterValue(printer, nullptr, t->capacityValue, &reported) ? reported : 0;
  }
  return type - 1 < rules.capacity.size() ? rules.capacity[type - 1] : 0;
}

bool gaugesShowRemaining(const UiModelProfile& profile) {
  return !profile.rules().hasFeatureSwitches || profile.isFeatureSupported(FEATURE_BIDI);
}

DWORD gaugeIndex(bool remainingScale, uint32_t used, uint32_t capacity) {
  if (capacity == 0) return kNoCapacityGauge;
  const double u = used, c = capacity;
  const double scaled = remainingScale ? (1.0 - u / c) * 8.0 + 0.5 : u * 8.0 / c + 0.5;
  // Compared before the conversion, so no value is out of an integer's range.
  if (!(scaled >= 0.0) || scaled >= static_cast<double>(kNoCapacityGauge + 1)) return 0;
  return static_cast<DWORD>(scaled);
}

WORD gaugeBitmap(const UiModule& ui, DWORD type, DWORD index) {
  const WORD first = ui.profile.rules().resources.firstGaugeBitmap;
  if (index > kNoCapacityGauge) return 0;
  switch (inkGroupOf(ui.profile.cartridges(), type)) {
    case InkGroup::black: return static_cast<WORD>(first + kBlackGauges + index);
    case InkGroup::colour: return static_cast<WORD>(first + kColourGauges + index);
    case InkGroup::photo:
    case InkGroup::altColour:
      return static_cast<WORD>(first + (index == kNoCapacityGauge ? kColourGauges : kPhotoGauges) + index);
    case InkGroup::none: return 0;
  }
  return 0;
}

std::u16string loadUiString(const UiModule& ui, UINT id) { return loadString(ui.handle, id); }

std::u16string cartridgeName(const UiModule& ui, LPCWSTR printer, DWORD type) {
  const drv::CartridgeRules& rules = ui.profile.cartridges();
  const drv::CartridgeKind* kind = kindOf(rules, type);
  const TypeInfo* info = infoOf(rules, type);
  if (!kind || !info) return loadUiString(ui, kNoCartridgeString);
  std::array<WCHAR, kMaxNameChars + 1> name{};
  const std::u16string key(kind->iniKey.begin(), kind->iniKey.end());
  if (printer && !key.empty() &&
      drv::GetOEMIniString(printer, key.c_str(), name.data(), static_cast<DWORD>(name.size())) != 0)
    return std::u16string(name.data());
  return loadUiString(ui, info->nameString);
}

void setCartridgeLabel(const UiModule& ui, HWND dialog, LPCWSTR printer, INT label, DWORD type) {
  SetDlgItemTextW(dialog, label, cartridgeName(ui, printer, type).c_str());
}

std::optional<GaugeChoice> chooseGauge(const UiModule& ui, LPCWSTR printer, bool leftSlot) {
  const auto state = readSlotState(ui, printer);
  if (!state) return std::nullopt;
  GaugeChoice c;
  c.type = leftSlot ? state->left : state->right;
  if (inkGroupOf(ui.profile.cartridges(), c.type) == InkGroup::none) return c;
  const DWORD index = gaugeIndex(gaugesShowRemaining(ui.profile), state->levels.usedBy(ui.profile.cartridges(), c.type),
                                 capacityOf(ui, printer, c.type));
  c.bitmap = gaugeBitmap(ui, c.type, index);
  return c;
}

void paintInkGauge(const UiModule& ui, HWND dialog, LPCWSTR printer, INT control, HDC dc, const RECT& rect) {
  if (!dc || (control != kLeftGauge && control != kRightGauge)) return;
  const bool left = control == kLeftGauge;
  const auto gauge = chooseGauge(ui, printer, left);
  if (!gauge) return;
  setCartridgeLabel(ui, dialog, printer, left ? kLeftName : kRightName, gauge->type);
  if (gauge->bitmap == 0) return;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(ui.handle, MAKEINTRESOURCEW(gauge->bitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  BITMAP size{};
  GetObjectW(bitmap, sizeof size, &size);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, bitmap);
  drawTransparentPicture(dc, 0, 0, rect.right, rect.bottom, source, 0, 0, size.bmWidth, size.bmHeight, kPictureKey);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
}

void setCartridgeLabels(const UiModule& ui, HWND dialog, LPCWSTR printer) {
  DWORD left = 0, right = 0;
  if (!drv::ReadCartridgeTypes(printer, nullptr, &left, &right)) return;
  setCartridgeLabel(ui, dialog, printer, kLeftName, left);
  setCartridgeLabel(ui, dialog, printer, kRightName, right);
}

void hideMissingSlot(const UiRules& rules, HWND dialog) {
  if (rules.slotCount != 1) return;
  for (INT id : {kRightLabel, kRightName, kRightGauge}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

}  // namespace qv::ui
