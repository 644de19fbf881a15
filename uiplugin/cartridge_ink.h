// What the cartridge page and the ink-low warning read from a slot: its
// ink group, used amount and capacity, and the gauge picture that shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "drvcommon/printer_store.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

enum class InkGroup : uint8_t { none, black, colour, photo, altColour };

// The group of a type the model knows; none for 0 and unknown types.
InkGroup inkGroupOf(const drv::CartridgeRules& rules, DWORD type);

// The InkLevels values as stored, in the family's order.
struct InkLevels {
  LONG values[drv::kMaxInkLevels] = {};
  // The used amount of a type, as an unsigned 32-bit number: its ink's
  // total, the largest of three for the multi-ink kinds; 0 for no ink group.
  uint32_t usedBy(const drv::CartridgeRules& rules, DWORD type) const;
};

// Both slots' types and the ink levels; nothing when either read fails.
struct SlotState {
  DWORD left = 0;
  DWORD right = 0;
  InkLevels levels;
};
std::optional<SlotState> readSlotState(const UiModule& ui, LPCWSTR printer);

// The capacity of a type: the printer-reported one where the model takes
// capacities from the printer (photo excepted), else the profile's; 0 when
// none is given.
uint32_t capacityOf(const UiModule& ui, LPCWSTR printer, DWORD type);

// The gauge index: 9 for no capacity, else 0 (empty) .. 8 (full); any value
// outside 0..9 becomes 0.
inline constexpr DWORD kNoCapacityGauge = 9;
DWORD gaugeIndex(bool remainingScale, uint32_t used, uint32_t capacity);
// Whether gauges show what remains (8 = full) rather than what was used.
bool gaugesShowRemaining(const UiModelProfile& profile);

// The gauge picture of a type and index; 0 for a type without one.
WORD gaugeBitmap(const UiModule& ui, DWORD type, DWORD index);

// The name of a cartridge kind: the vendor ini's name of the type, else the
// library's string for it, "No Cartridge" for 0 and unknown types.
std::u16string cartridgeName(const UiModule& ui, LPCWSTR printer, DWORD type);
// Sets a cartridge name label to that name.
void setCartridgeLabel(const UiModule& ui, HWND dialog, LPCWSTR printer, INT label, DWORD type);

// The gauge of a slot: the slot's type and its picture (0: none, for an
// empty or unknown slot); nothing when the store cannot be read.
struct GaugeChoice {
  DWORD type = 0;
  WORD bitmap = 0;
};
std::optional<GaugeChoice> chooseGauge(const UiModule& ui, LPCWSTR printer, bool leftSlot);

// Both slots' name labels, as their gauges set them when drawn; nothing
// when the types cannot be read.
void setCartridgeLabels(const UiModule& ui, HWND dialog, LPCWSTR printer);

// Draws the gauge of the slot of `control` (left 1069, right 1070) into
// `rect` and sets its name label; a failed read draws nothing.
void paintInkGauge(const UiModule& ui, HWND dialog, LPCWSTR printer, INT control, HDC dc, const RECT& rect);

// The dialogs' controls the gauges use.
inline constexpr INT kLeftGauge = 1069;
inline constexpr INT kRightGauge = 1070;
inline constexpr INT kLeftLabel = 1045;
inline constexpr INT kRightLabel = 1047;
inline constexpr INT kLeftName = 1066;
inline constexpr INT kRightName = 1068;
inline constexpr INT kOrderSuppliesButton = 1004;

// Hides the right slot's controls where the carrier has one slot.
void hideMissingSlot(const UiRules& rules, HWND dialog);

// A library string, empty when it is missing.
std::u16string loadUiString(const UiModule& ui, UINT id);

}  // namespace qv::ui
