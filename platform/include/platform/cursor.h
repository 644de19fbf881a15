// The mouse cursor of the dialog host. Only the system's shapes exist;
// every wait cursor set is counted so tests can see that a long exchange
// showed it.
#pragma once

#include <cstddef>

#include "platform/modules.h"
#include "platform/types.h"

struct QvCursor;
using HCURSOR = QvCursor*;
// Icons and cursors are one kind of object, as on the system.
using HICON = HCURSOR;

inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline LPCWSTR const IDC_HAND = MAKEINTRESOURCEW(32649);
inline LPCSTR const IDC_ARROWA = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_WAITA = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_HANDA = MAKEINTRESOURCEA(32649);
inline LPCWSTR const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDI_HAND = MAKEINTRESOURCEW(32513);
inline LPCWSTR const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline LPCWSTR const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline LPCWSTR const IDI_ASTERISK = MAKEINTRESOURCEW(32516);
inline LPCWSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCWSTR const IDI_ERROR = IDI_HAND;
inline LPCWSTR const IDI_INFORMATION = IDI_ASTERISK;
inline LPCSTR const RT_CURSOR = MAKEINTRESOURCEA(1);
inline LPCSTR const RT_ICON = MAKEINTRESOURCEA(3);
inline LPCSTR const RT_GROUP_CURSOR = MAKEINTRESOURCEA(12);
inline LPCSTR const RT_GROUP_ICON = MAKEINTRESOURCEA(14);

// A system cursor (module null, IDC_ARROW or IDC_WAIT); null with
// ERROR_INVALID_PARAMETER for anything else.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// An icon of the module's resources (an RT_ICON picture: a bitmap whose
// (0, 0) pixel colour is see-through, as rescomp stores it), or with a null
// module one of the system's (IDI_*). Null with ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadIconA(HINSTANCE module, LPCSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// A module's cursors are RT_CURSOR pictures as icons are.
// Icons and cursors of modules are shared: DestroyIcon frees nothing and says TRUE.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The cursor of the machine's desktop: SetCursor returns the one shown
// before (the arrow on a fresh desktop); ShowCursor raises or lowers the
// display count, 0 on a fresh desktop, and returns the new count.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
INT ShowCursor(BOOL show);
