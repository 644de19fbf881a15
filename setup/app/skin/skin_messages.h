// The wizard messages the skinned windows handle (WM_USER + n).
#pragma once

#include "platform/window.h"

inline constexpr UINT WM_USER_SET_DESCRIPTION = WM_USER + 1012;  // lParam: the text; empty: the default
inline constexpr UINT WM_USER_ENABLE_BUTTONS = WM_USER + 1022;   // wParam 1 enable, 0 disable
inline constexpr UINT WM_USER_SET_LIST_TEXT = WM_USER + 1032;    // result lists show the checked items again
