// The maintenance actions the cartridge page starts: the cartridge wizard,
// nozzle cleaning and the alignment start dialog. Each runs modally on the
// caller's thread, owned by `owner`.
//
// The page reaches them only through these calls; the library that builds
// an action defines its call, and until it does the weak stand-in below
// (maintenance_actions.cpp) reports that nothing was shown (−1).
#pragma once

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// The install/change wizard (dialog 209; 113 without feature switches).
INT_PTR runCartridgeWizard(const UiModule& ui, HWND owner, LPCWSTR printer);
// Nozzle cleaning as a RAW job or through the monitor.
INT_PTR runNozzleCleaning(const UiModule& ui, HWND owner, LPCWSTR printer);
// The alignment start dialog (246; 152 without feature switches).
INT_PTR runAlignmentStart(const UiModule& ui, HWND owner, LPCWSTR printer);

}  // namespace qv::ui
