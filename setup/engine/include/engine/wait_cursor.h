// The wait cursor for as long as an object lives; the cursor shown before
// comes back when it goes, so nested waits end as they began.
#pragma once

#include "platform/cursor.h"

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR previous_ = nullptr;
};
