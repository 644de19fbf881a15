// Whether the cartridges the store names fit the printer's slots, and the
// warning the user gets when they do not.
#include "drvcommon/printer_store.h"
#include "option_item_parts.h"
#include "platform/dialogs.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui {
namespace {

struct CapsBit {
  DWORD type;
  DWORD bit;
};
constexpr CapsBit kCapsBits[] = {{drv::kCartBlack, 2},       {drv::kCartPhoto, 4},       {drv::kCartColour, 8},
                                 {drv::kCartBlackHigh, 16},  {drv::kCartColourHigh, 32}, {drv::kCartAltColour, 256}};
constexpr DWORD kOtherCapsBit = 1;

struct Warning {
  UINT caption;
  UINT text;
};
constexpr Warning kEmptySlot{104, 105};
constexpr Warning kNeitherFits{106, 107};
constexpr Warning kOneMisfits{102, 103};

}  // namespace

DWORD CartridgeTypeCapsBit(DWORD cartridgeType) {
  for (const CapsBit& c : kCapsBits)
    if (c.type == cartridgeType) return c.bit;
  return kOtherCapsBit;
}

INT CheckCartridgeCompatibility(const UiModule& ui, LPCWSTR printer, HANDLE handle, HWND owner) {
  DWORD left = 0, right = 0;
  drv::ReadCartridgeTypes(printer, handle, &left, &right);
  const UiRules& rules = ui.profile.rules();
  const bool leftFits = CartridgeTypeCapsBit(left) & rules.leftSlotCaps;
  const bool rightFits = CartridgeTypeCapsBit(right) & rules.rightSlotCaps;
  Warning w{};
  if (left == drv::kCartNone || right == drv::kCartNone)
    w = kEmptySlot;
  else if (!leftFits && !rightFits)
    w = kNeitherFits;
  else if (!leftFits || !rightFits)
    w = kOneMisfits;
  else
    return -1;
  // The strings are this library's own: no second load of it by name.
  const std::u16string caption = loadString(ui.handle, w.caption);
  const std::u16string text = loadString(ui.handle, w.text);
  return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_TOPMOST | MB_ICONWARNING | MB_RETRYCANCEL);
}

}  // namespace qv::ui
