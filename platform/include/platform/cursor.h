// The mouse cursor of the dialog host. Only the system's shapes exist;
// every cursor set is recorded so tests can see that a long exchange showed
// the wait cursor.
#pragma once

#include <cstddef>

#include "platform/modules.h"
#include "platform/types.h"

struct QvCursor;
using HCURSOR = QvCursor*;

inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCEW(32514);

// A system cursor (module null, IDC_ARROW or IDC_WAIT); null with
// ERROR_INVALID_PARAMETER for anything else.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
// Returns the cursor shown before (the arrow at first).
HCURSOR SetCursor(HCURSOR cursor);
