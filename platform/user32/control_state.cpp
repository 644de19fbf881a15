// Controls' view of their windows.
#include "user32/control_state.h"

#include "gdi32/gdi_objects.h"
#include "platform/gdi.h"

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
  s.font = w->font;
  s.width = w->rect.right - w->rect.left;
  s.height = w->rect.bottom - w->rect.top;
  return s;
}

void notifyParent(HWND control, WORD code) {
  const ControlState s = stateOf(control);
  if (!s.parent) return;
  SendMessageW(s.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(s.id), code), reinterpret_cast<LPARAM>(control));
}

void askOwnerToDraw(HWND control, HDC dc, const ControlState& s, UINT controlType) {
  DRAWITEMSTRUCT item{};
  item.CtlType = controlType;
  item.CtlID = static_cast<UINT>(s.id);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = s.enabled ? 0 : ODS_DISABLED;
  item.hwndItem = control;
  item.hDC = dc;
  item.rcItem = {0, 0, s.width, s.height};
  {
    std::lock_guard g(gdi::lock());
    if (gdi::Dc* d = gdi::context(dc)) d->recordOnTarget = false;
  }
  if (s.parent) SendMessageW(s.parent, WM_DRAWITEM, static_cast<WPARAM>(s.id), reinterpret_cast<LPARAM>(&item));
}

}  // namespace qv::platform::controls
