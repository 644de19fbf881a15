// The ink-low check the rendering plug-in runs at each page start.
#pragma once

#include "platform/types.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// Records the first band a slot crossed without a warning yet in
// InkLowWarningMask and, unless the printer awaits alignment, shows the
// ink-low dialog for it on a thread of its own. 1 when the check ran, 0
// when the cartridge types or ink levels cannot be read.
BOOL inkLowWarningDialog(const UiModule& ui, LPCWSTR printer);

// The ink-low dialog for the stored warning, modal on the caller's thread
// without an owner; "&Order Supplies" ends it and then orders. The dialog's
// result (IDOK also when the warning was cleared or names no warning this
// library writes), −1 when it could not be shown.
INT_PTR showInkLowDialog(const UiModule& ui, LPCWSTR printer);

}  // namespace qv::ui
