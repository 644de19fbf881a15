// The "Cartridge Maintenance" page the plug-in adds to the printer's
// property sheet; its parameter is the printer name.
#pragma once

#include "platform/property_sheet.h"

namespace qv::ui {

intptr_t maintenancePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qv::ui
