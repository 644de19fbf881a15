// What the dialog host reads of the program's windows, through the calls
// any program has: the windows' own messages and the window manager's
// public calls, never the window table.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace qv::platform::dialogs {

// The class name ("#32770" for a dialog).
std::u16string windowClass(HWND window);
// GWLP_ID: a control's id.
INT windowId(HWND window);
// The text its WM_GETTEXT gives.
std::u16string windowText(HWND window);
// GWL_STYLE: WS_VISIBLE and WS_DISABLED as the window stands now.
DWORD windowStyle(HWND window);
// Shown itself (WS_VISIBLE), whatever its parent is.
bool showsItself(HWND window);
bool isDialog(HWND window);
// The window rectangle: in the parent's client area for a child, on the screen for a top-level window.
RECT rectInParent(HWND window);
// The children in z-order, the top first.
std::vector<HWND> childrenOf(HWND window);
// The top-level windows in z-order, the top first.
std::vector<HWND> topLevelWindows();

}  // namespace qv::platform::dialogs
