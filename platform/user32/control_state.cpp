// Controls' view of their windows.
#include "user32/control_state.h"

namespace qv::platform::controls {

ControlState stateOf(HWND control) {
  const HWND focus = GetFocus();
  std::lock_guard l(win::lock());
  ControlState s;
  win::Window* w = win::find(control);
  if (!w) return s;
  s.parent = (w->style & WS_CHILD) ? w->parent : nullptr;
  s.id = w->id;
  s.style = w->style;
  s.exStyle = w->exStyle;
  s.text = w->text;
  s.enabled = w->enabled;
  s.focused = focus == control;
  s.check = w->check;
  s.pushed = w->pushed;
  s.image = w->image;
  s.font = w->font;
  s.width = w->rect.right - w->rect.left;
  s.height = w->rect.bottom - w->rect.top;
  s.items = w->items;
  s.selection = w->selection;
  s.dropped = w->dropped;
  return s;
}

void notifyParent(HWND control, WORD code) {
  const ControlState s = stateOf(control);
  if (!s.parent) return;
  SendMessageW(s.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(s.id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace qv::platform::controls
