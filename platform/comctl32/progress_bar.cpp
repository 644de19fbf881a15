// The "msctls_progress32" class: a bar filled from the left in proportion
// to its position within its range.
#include <algorithm>

#include "platform/commctrl.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

INT clampPosition(const win::Window& w, INT p) { return std::clamp(p, std::min(w.rangeLow, w.rangeHigh), std::max(w.rangeLow, w.rangeHigh)); }

void paint(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  const ControlState s = stateOf(bar);
  INT low = 0, high = 100, position = 0;
  COLORREF colour = CLR_INVALID;
  update(bar, [&](win::Window* w) {
    low = w->rangeLow;
    high = w->rangeHigh;
    position = w->position;
    colour = w->barColour;
    return 0;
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
  switch (message) {
    case PBM_SETRANGE:
      return update(bar, [&](win::Window* w) {
        const LRESULT old = MAKELPARAM(static_cast<WORD>(w->rangeLow), static_cast<WORD>(w->rangeHigh));
        w->rangeLow = LOWORD(static_cast<uintptr_t>(lParam));
        w->rangeHigh = HIWORD(static_cast<uintptr_t>(lParam));
        w->position = clampPosition(*w, w->position);
        return old;
      });
    case PBM_SETRANGE32:
      return update(bar, [&](win::Window* w) {
        const LRESULT old = MAKELPARAM(static_cast<WORD>(w->rangeLow), static_cast<WORD>(w->rangeHigh));
        w->rangeLow = static_cast<INT>(wParam);
        w->rangeHigh = static_cast<INT>(lParam);
        w->position = clampPosition(*w, w->position);
        return old;
      });
    case PBM_GETRANGE:
      return update(bar, [&](win::Window* w) {
        if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {w->rangeLow, w->rangeHigh};
        return static_cast<LRESULT>(wParam ? w->rangeLow : w->rangeHigh);
      });
    case PBM_SETPOS:
      return update(bar, [&](win::Window* w) {
        return static_cast<LRESULT>(std::exchange(w->position, clampPosition(*w, static_cast<INT>(wParam))));
      });
    case PBM_DELTAPOS:
      return update(bar, [&](win::Window* w) {
        return static_cast<LRESULT>(std::exchange(w->position, clampPosition(*w, w->position + static_cast<INT>(wParam))));
      });
    case PBM_SETSTEP:
      return update(bar, [&](win::Window* w) { return static_cast<LRESULT>(std::exchange(w->step, static_cast<INT>(wParam))); });
    case PBM_STEPIT:
      // Stepping past the end starts again from the bottom, as the system's bar does.
      return update(bar, [&](win::Window* w) {
        const INT old = w->position;
        INT next = old + w->step;
        if (next > std::max(w->rangeLow, w->rangeHigh)) next = std::min(w->rangeLow, w->rangeHigh) + (next - std::max(w->rangeLow, w->rangeHigh));
        w->position = clampPosition(*w, next);
        return static_cast<LRESULT>(old);
      });
    case PBM_GETPOS: return update(bar, [](win::Window* w) { return static_cast<LRESULT>(w->position); });
    case PBM_SETBARCOLOR:
      return update(bar, [&](win::Window* w) { return static_cast<LRESULT>(std::exchange(w->barColour, static_cast<COLORREF>(lParam))); });
    case WM_PAINT: paint(bar); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(bar, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool registered = (win::registerBuiltIn(u"msctls_progress32", &progressProcedure), true);
}  // namespace

}  // namespace qv::platform::controls
