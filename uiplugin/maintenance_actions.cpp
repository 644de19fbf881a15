// Stand-ins for the maintenance actions that other parts of the library
// define; a strong definition elsewhere replaces each one at link time.
#include "uiplugin/maintenance_actions.h"

namespace qv::ui {

constexpr INT_PTR kNotShown = -1;

__attribute__((weak)) INT_PTR runCartridgeWizard(const UiModule&, HWND, LPCWSTR) { return kNotShown; }
__attribute__((weak)) INT_PTR runNozzleCleaning(const UiModule&, HWND, LPCWSTR) { return kNotShown; }
__attribute__((weak)) INT_PTR runAlignmentStart(const UiModule&, HWND, LPCWSTR) { return kNotShown; }

}  // namespace qv::ui
