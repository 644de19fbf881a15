// The dialogs a printer's state calls for while a job prints: the status
// dialogs of a running job (each on a thread of its own, described by a
// StatusDlgInfo), the modal instruction dialogs, and the dispatcher that
// opens any of them by a type number.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/status_dlg_info.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

enum class StatusDialog : uint8_t { cancel, paperJam, paperOut, rearTrayPaperOut, failure };

// The launcher: starts the dialog on a thread of its own and returns 1 once
// it shows; 0 (at once, with no follow-up) for a null record, a dialog the
// model does not carry, or a thread or dialog that cannot start. The
// printer name and job id are taken now: the monitor rewrites them at its
// next job start, and a late Cancel must not reach the next job.
BOOL startStatusDialog(const UiModule& ui, StatusDlgInfo* record, StatusDialog which);

// The same dialog and its follow-up on the caller's thread: the dialog's
// result once everything has ended; −1 when it could not be shown.
INT_PTR runStatusDialog(const UiModule& ui, StatusDlgInfo& record, StatusDialog which);

enum class InstructionDialog : uint8_t { coverOpen, notAttached, commNotAvailable, manualFeed, banner };

// A modal instruction dialog owned by `owner` (may be null): IDOK (1) or
// IDCANCEL (2); −1 without a dialog when the printer (by name, else by
// handle) cannot be read or the model does not carry the dialog.
INT runInstructionDialog(const UiModule& ui, InstructionDialog which, HWND owner, LPCWSTR printer, HANDLE handle);

// The dialog dispatcher for outside tools: the result of the dialog that
// `type` opens, −1 for a type without one (or one whose dialog this library
// does not offer yet) and for arguments it cannot use.
INT dispatchPopupDialog(const UiModule& ui, DWORD type, LPVOID parameter, StatusDlgInfo* record);

}  // namespace qv::ui
