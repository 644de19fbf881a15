// What the printer reports of its paper, as the option items show it. The
// printer may report anything, so only the values that have a text get it;
// every other value shows the "unknown" text.
#pragma once

#include "platform/types.h"

namespace qv::ui {

inline constexpr UINT kStringPlainPaper = 56;  // media 0; 57..59 follow
inline constexpr UINT kStringPaperSource = 63;  // tray n is this + n
inline constexpr UINT kStringUnknownValue = 101;

inline constexpr DWORD kHighestMediaValue = 3;
inline constexpr DWORD kFirstTray = 1;
inline constexpr DWORD kLastTray = 2;

// 56 + value for media 0..3, else 101 (also for 255, "not reported").
UINT sensedMediaString(DWORD value);
// 63 + value for trays 1 and 2, else 101.
UINT inputTrayString(DWORD value);

}  // namespace qv::ui
