// The "msctls_progress32" class: a bar filled from the left in proportion
// to its position within its range.
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/commctrl.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

// The bar's record.
struct Progress {
  std::mutex m;
  INT rangeLow = 0, rangeHigh = 100, position = 0, step = 10;
  COLORREF barColour = CLR_INVALID;
};

INT clampPosition(const Progress& r, INT p) { return std::clamp(p, std::min(r.rangeLow, r.rangeHigh), std::max(r.rangeLow, r.rangeHigh)); }

void paintProgress(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  const ControlState s = stateOf(bar);
  INT low = 0, high = 100, position = 0;
  COLORREF colour = CLR_INVALID;
  updateRecord<Progress>(bar, [&](Progress& r) {
    low = r.rangeLow;
    high = r.rangeHigh;
    position = r.position;
    colour = r.barColour;
  });
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    const RECT r = c.bounds;
    fill(c, r, GetSysColor(COLOR_BTNFACE));
    frame(c, r, GetSysColor(COLOR_BTNSHADOW));
    const LONG inner = std::max<LONG>(0, r.right - r.left - 2);
    const LONG span = high - low;
    const LONG filled = span > 0 ? static_cast<LONG>(static_cast<int64_t>(inner) * (position - low) / span) : 0;
    fill(c, {r.left + 1, r.top + 1, r.left + 1 + filled, r.bottom - 1},
         colour == CLR_INVALID ? GetSysColor(COLOR_HIGHLIGHT) : colour);
  }
  EndPaint(bar, &ps);
}

}  // namespace

LRESULT progressProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Progress>(bar, message);
  switch (message) {
    case PBM_SETRANGE:
      return updateRecord<Progress>(bar, [&](Progress& r) {
        const LRESULT old = MAKELPARAM(static_cast<WORD>(r.rangeLow), static_cast<WORD>(r.rangeHigh));
        r.rangeLow = LOWORD(static_cast<uintptr_t>(lParam));
        r.rangeHigh = HIWORD(static_cast<uintptr_t>(lParam));
        r.position = clampPosition(r, r.position);
        return old;
      });
    case PBM_SETRANGE32:
      return updateRecord<Progress>(bar, [&](Progress& r) {
        const LRESULT old = MAKELPARAM(static_cast<WORD>(r.rangeLow), static_cast<WORD>(r.rangeHigh));
        r.rangeLow = static_cast<INT>(wParam);
        r.rangeHigh = static_cast<INT>(lParam);
        r.position = clampPosition(r, r.position);
        return old;
      });
    case PBM_GETRANGE:
      return updateRecord<Progress>(bar, [&](Progress& r) {
        if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {r.rangeLow, r.rangeHigh};
        return static_cast<LRESULT>(wParam ? r.rangeLow : r.rangeHigh);
      });
    case PBM_SETPOS:
      return updateRecord<Progress>(bar, [&](Progress& r) {
        return static_cast<LRESULT>(std::exchange(r.position, clampPosition(r, static_cast<INT>(wParam))));
      });
    case PBM_DELTAPOS:
      return updateRecord<Progress>(bar, [&](Progress& r) {
        return static_cast<LRESULT>(std::exchange(r.position, clampPosition(r, r.position + static_cast<INT>(wParam))));
      });
    case PBM_SETSTEP:
      return updateRecord<Progress>(bar, [&](Progress& r) { return static_cast<LRESULT>(std::exchange(r.step, static_cast<INT>(wParam))); });
    case PBM_STEPIT:
      // Stepping past the end starts again from the bottom, as the system's bar does.
      return updateRecord<Progress>(bar, [&](Progress& r) {
        const INT old = r.position;
        INT next = old + r.step;
        if (next > std::max(r.rangeLow, r.rangeHigh)) next = std::min(r.rangeLow, r.rangeHigh) + (next - std::max(r.rangeLow, r.rangeHigh));
        r.position = clampPosition(r, next);
        return static_cast<LRESULT>(old);
      });
    case PBM_GETPOS: return updateRecord<Progress>(bar, [](Progress& r) { return static_cast<LRESULT>(r.position); });
    case PBM_SETBARCOLOR:
      return updateRecord<Progress>(bar, [&](Progress& r) { return static_cast<LRESULT>(std::exchange(r.barColour, static_cast<COLORREF>(lParam))); });
    case WM_PAINT: paintProgress(bar); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(bar, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool progressRegistered = (win::registerBuiltIn(u"msctls_progress32", &progressProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
