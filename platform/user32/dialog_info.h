// The dialog manager's own record of a dialog (#32770): made when the
// dialog is created, freed at WM_NCDESTROY, held in the last slot of the
// dialog's extra bytes after its data longs (DWLP_*), so a window of any
// other class has none of it.
#pragma once

#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {

struct DialogInfo {
  WORD templateId = 0;
  bool modal = false;  // run by the dialog manager's loop
  bool ended = false;  // EndDialog was called; `result` holds its result
  INT_PTR result = 0;
  HWND lastFocus = nullptr;  // the control to give the focus back to
  INT defaultId = IDOK;
};

// Lock held. Null for a window that is not a dialog, or whose record has
// gone; valid until the lock is released.
DialogInfo* dialogInfo(const Window* w);
// Whether EndDialog ended the dialog; lock held.
bool dialogEnded(const Window* w);
// Gives a newly made dialog its record; lock held.
void giveDialogInfo(Window& w, WORD templateId, bool modal);
// A dialog's data longs (DWLP_*) in its extra bytes; 0 for any other window; lock held.
LONG_PTR dialogLong(const Window& w, INT index);
void setDialogLong(Window& w, INT index, LONG_PTR value);

}  // namespace qv::platform::win
