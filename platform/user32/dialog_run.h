// Running a dialog from a template in memory, for the platform's own
// dialogs (message boxes).
#pragma once

#include "platform/machine/dialog_resources.h"
#include "platform/window.h"

namespace qv::platform::dialogs {

// As DialogBoxParamW; *failed tells whether the responder failed it (it
// was then answered Cancel).
INT_PTR runTemplate(const rc::DialogTemplate& dialog, HINSTANCE module, HWND owner, DLGPROC procedure,
                    LPARAM initParam, bool* failed, bool ansi = false);

}  // namespace qv::platform::dialogs
