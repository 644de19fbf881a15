// The "Cartridge Maintenance" page the plug-in adds to the printer's
// property sheet; its parameter is the printer name. The page procedure of
// a library is the deliverable's thunk that passes its UiModule here.
#pragma once

#include "platform/property_sheet.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

INT_PTR maintenancePageProc(const UiModule& ui, HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qv::ui
