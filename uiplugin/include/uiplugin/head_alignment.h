// Print-head alignment dialogs of the UI library.
#pragma once

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// The picture the automatic alignment notice shows for the installed
// cartridge kinds.
WORD autoAlignmentPicture(const UiModelProfile& profile, DWORD left, DWORD right);

// The automatic alignment notice (dialog 257; family B 163, whose OK also
// ends the pending alignment), modal, owned by `owner` (may be null): IDOK
// or IDCANCEL; −1 without a dialog when the printer cannot be read.
INT showAutoAlignmentDone(const UiModule& ui, HWND owner, LPCWSTR printer);

// The alignment start dialog (246; 152 without feature switches), modal,
// owned by `owner`; after Continue the manual or automatic alignment runs
// owned by the same window. The dialog's result, −1 when it was not shown.
INT showAlignmentStart(const UiModule& ui, HWND owner, LPCWSTR printer);
// The same, owned by the parent of `window`: TRUE unless it was not shown.
BOOL ShowAlignmentStartDialog(const UiModule& ui, HWND window, LPCWSTR printer);

// The alignment page (by the monitor or as a RAW job), then the value dialog.
void ManualAlignment(const UiModule& ui, HWND owner, LPCWSTR printer);
// The value dialog alone (200; 101 without feature switches): IDOK once the
// typed values are stored and sent, IDCANCEL, or −1 when it was not shown.
INT showManualAlignmentValues(const UiModule& ui, HWND owner, LPCWSTR printer);
// The printer's own alignment file, then the notice.
void AutomaticAlignment(const UiModule& ui, HWND owner, LPCWSTR printer);

}  // namespace qv::ui
