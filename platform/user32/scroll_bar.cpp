// The "ScrollBar" class (vertical): a track between an up and a down arrow
// box; a click on an arrow sends WM_VSCROLL to the parent.
#include <algorithm>

#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

void paintScrollBar(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  const ControlState s = stateOf(bar);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    const RECT r = c.bounds;
    const COLORREF ink = s.enabled ? RGB(0, 0, 0) : kGreyText;
    const LONG box = std::min<LONG>(r.right - r.left, (r.bottom - r.top) / 2);
    fill(c, r, RGB(232, 232, 232));
    frame(c, r, kEdge);
    const RECT up{r.left, r.top, r.right, r.top + box}, down{r.left, r.bottom - box, r.right, r.bottom};
    for (const RECT& b : {up, down}) {
      fill(c, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, RGB(215, 215, 215));
      frame(c, b, kEdge);
    }
    arrow(c, up, true, ink);
    arrow(c, down, false, ink);
  }
  EndPaint(bar, &ps);
}

}  // namespace

LRESULT scrollBarProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      const ControlState s = stateOf(bar);
      if (!s.parent || !s.enabled) return 0;
      const LONG y = GET_Y_LPARAM(lParam);
      const WORD code = y < s.height / 2 ? SB_LINEUP : SB_LINEDOWN;
      SendMessageW(s.parent, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(bar));
      return 0;
    }
    case WM_PAINT: paintScrollBar(bar); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(bar, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool scrollBarRegistered = (win::registerBuiltIn(u"ScrollBar", &scrollBarProcedure), true);
}  // namespace

}  // namespace qv::platform::controls
