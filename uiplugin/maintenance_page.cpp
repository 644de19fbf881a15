#include "uiplugin/maintenance_page.h"

namespace qv::ui {

// The page's contents (gauges, cartridge and maintenance buttons) come with
// the maintenance dialogs; until then it handles no message.
intptr_t maintenancePageProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace qv::ui
