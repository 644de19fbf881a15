// The setup program's window messages (WM_USER + n), the engine's and the
// application's alike, with the values of their parameters.
#pragma once

#include <cstdint>

#include "platform/types.h"

// WM_USER, the first private message, without the window system's header.
inline constexpr UINT kWmUser = 0x0400;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

// lParam: a command block (COMMAND_STRUCT) for the frame to run.
inline constexpr UINT WM_USER_COMMAND = kWmUser + 1011;
// To a skinned page: lParam the description's text; empty, the default.
inline constexpr UINT WM_USER_SET_DESCRIPTION = kWmUser + 1012;
// An install step's progress; wParam one of kProgress* below.
inline constexpr UINT WM_USER_INSTALL_PROGRESS = kWmUser + 1013;
inline constexpr UINT WM_USER_SEARCH_END = kWmUser + 1014;
inline constexpr UINT WM_USER_CANCEL = kWmUser + 1015;
inline constexpr UINT WM_USER_END_WAIT = kWmUser + 1016;
// Opens a page; wParam one of kOpen* below.
inline constexpr UINT WM_USER_OPEN_DLG = kWmUser + 1018;
inline constexpr UINT WM_USER_PROGRESS = kWmUser + 1019;
inline constexpr UINT WM_USER_PNP_END = kWmUser + 1020;
inline constexpr UINT WM_USER_LPT_FOUND = kWmUser + 1021;
// To a skinned page: wParam 1 enables its buttons, 0 disables them.
inline constexpr UINT WM_USER_ENABLE_BUTTONS = kWmUser + 1022;
inline constexpr UINT WM_USER_COPY_END = kWmUser + 1023;
inline constexpr UINT WM_USER_COPY_FILE_NAME = kWmUser + 1024;
inline constexpr UINT WM_USER_ENABLE_CANCEL = kWmUser + 1025;
inline constexpr UINT WM_USER_ACTIVATE_WIZARD = kWmUser + 1026;
inline constexpr UINT WM_USER_START = kWmUser + 1027;
inline constexpr UINT WM_USER_END_SYSTEM_UPDATE = kWmUser + 1028;
// To a result list: show the checked items again.
inline constexpr UINT WM_USER_SET_LIST_TEXT = kWmUser + 1032;
inline constexpr UINT WM_USER_DLG_END = kWmUser + 1033;
// Posted to the frame when commands kept while a worker ran one may run now.
inline constexpr UINT WM_USER_RUN_DEFERRED = kWmUser + 1034;

// WM_USER_INSTALL_PROGRESS's wParam.
inline constexpr WPARAM kProgressFailure = 0;
inline constexpr WPARAM kProgressSuccess = 1;
inline constexpr WPARAM kProgressStart = 2;
inline constexpr WPARAM kProgressEnd = 6;

// WM_USER_OPEN_DLG's wParam: the page named by lParam, the previous one or
// the next one.
inline constexpr WPARAM kOpenNamedPage = 0;
inline constexpr WPARAM kOpenPreviousPage = static_cast<WPARAM>(-1);
inline constexpr WPARAM kOpenNextPage = static_cast<WPARAM>(-2);
