// Dialog templates from modules, and the modal loop that runs a template:
// DialogBox's and the platform's own dialogs' (message boxes, the folder browser).
#pragma once

#include <optional>

#include "platform/machine/dialog_resources.h"
#include "platform/window.h"

namespace qv::platform::win {

// A template from a module by id or by name; nothing with the last error set.
std::optional<rc::DialogTemplate> loadTemplate(HINSTANCE module, LPCSTR name);
// A template given by its bytes: they must be one of a module's templates
// (the bytes LockResource gave), whose size the module knows.
std::optional<rc::DialogTemplate> templateAt(HINSTANCE module, const void* bytes);

}  // namespace qv::platform::win

namespace qv::platform::dialogs {

// As DialogBoxParamW; *failed tells whether the responder failed it (it
// was then answered Cancel).
INT_PTR runTemplate(const rc::DialogTemplate& dialog, HINSTANCE module, HWND owner, DLGPROC procedure,
                    LPARAM initParam, bool* failed, bool ansi = false);

}  // namespace qv::platform::dialogs
