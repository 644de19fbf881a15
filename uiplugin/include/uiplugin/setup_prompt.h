// The first-print setup prompt: asked when a newly installed printer prints
// for the first time, whether the cartridges are to be set up now.
#pragma once

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// IDOK when the user kept "Yes", IDCANCEL otherwise; −1 when the dialog
// could not be shown.
INT ShowSetupPrompt(const UiModule& ui, HWND owner, LPCWSTR printer);

// The prompt's dialog procedure; its parameter is the prompt's SetupPrompt.
INT_PTR SetupPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qv::ui
