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

}  // namespace qv::ui
