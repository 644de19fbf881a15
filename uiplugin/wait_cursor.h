// The wait cursor over a blocking exchange with the printer.
#pragma once

#include "platform/cursor.h"

namespace qv::ui {

// Shows the wait cursor for the life of the object, then the one before.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace qv::ui
