// The "Static" class: texts, icons, bitmaps, etched lines and owner-drawn statics.
#include <mutex>

#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

// The static's record.
struct Static {
  std::mutex m;
  HANDLE image = nullptr;  // SS_ICON, SS_BITMAP
};

HANDLE imageOf(HWND control) { return inspectRecord<Static>(control, [](const Static& r) { return r.image; }); }

void paintStatic(HWND control) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  const ControlState s = stateOf(control);
  const DWORD type = s.style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    askOwnerToDraw(control, dc, s, ODT_STATIC);
    EndPaint(control, &ps);
    return;
  }
  const HBRUSH brush = askParentColours(control, WM_CTLCOLORSTATIC, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (!c.valid) {
    EndPaint(control, &ps);
    return;
  }
  fillWithBrush(c, brush);
  const RECT r = c.bounds;
  if (type == SS_ICON || type == SS_BITMAP) {
    if (const HANDLE picture = imageOf(control)) {
      LONG x = r.left, y = r.top;
      if (s.style & SS_CENTERIMAGE) {
        const SIZE is = imageSize(picture);
        x += (r.right - r.left - is.cx) / 2;
        y += (r.bottom - r.top - is.cy) / 2;
      }
      image(c, picture, x, y);
    }
  } else if (type == SS_ETCHEDHORZ) {
    fill(c, {r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_BTNSHADOW));
    fill(c, {r.left, r.top + 1, r.right, r.top + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
  } else {
    const COLORREF ink = s.enabled ? c.textColour : kGreyText;
    const bool marks = !(s.style & SS_NOPREFIX);
    wrappedText(c, r, marks ? labelOf(s.text) : Label{s.text, {}}, ink, type == SS_CENTER ? SS_CENTER : type == SS_RIGHT ? SS_RIGHT : SS_LEFT);
  }
  EndPaint(control, &ps);
}

// An icon or bitmap static named by a resource ("#128" or a name) loads it from the
// module of its dialog; a number is what the template gave.
void loadNamedIcon(HWND control, const CREATESTRUCTW* cs) {
  if (!cs || !cs->lpszName || !cs->lpszName[0]) return;
  const DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
  if (type != SS_ICON && type != SS_BITMAP) return;
  std::u16string name(cs->lpszName);
  HANDLE picture = nullptr;
  if (type == SS_BITMAP) {
    picture = LoadImageW(cs->hInstance, name.c_str(), IMAGE_BITMAP, 0, 0, 0);
  } else if (name[0] == u'#') {
    long id = 0;
    for (size_t i = 1; i < name.size() && i < 7 && name[i] >= u'0' && name[i] <= u'9'; ++i) id = id * 10 + (name[i] - u'0');
    if (id > 0 && id <= 0xFFFF) picture = LoadIconW(cs->hInstance, MAKEINTRESOURCEW(static_cast<WORD>(id)));
  } else {
    picture = LoadIconW(cs->hInstance, name.c_str());
  }
  updateRecord<Static>(control, [&](Static& r) { r.image = picture; });
  update(control, [&](win::Window* w) {
    w->text.clear();
    if (picture) {
      const SIZE is = imageSize(picture);
      // An icon static takes its picture's size.
      if (!(w->style & SS_CENTERIMAGE)) w->rect = {w->rect.left, w->rect.top, w->rect.left + is.cx, w->rect.top + is.cy};
    }
    return 0;
  });
}

}  // namespace

LRESULT staticProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Static>(control, message);
  switch (message) {
    case WM_CREATE: loadNamedIcon(control, reinterpret_cast<const CREATESTRUCTW*>(lParam)); return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
      const HANDLE picture = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
      return updateRecord<Static>(control, [&](Static& r) { return reinterpret_cast<LRESULT>(std::exchange(r.image, picture)); });
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(imageOf(control));
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return (GetWindowLongPtrW(control, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
      if (GetWindowLongPtrW(control, GWL_STYLE) & SS_NOTIFY) notifyParent(control, STN_CLICKED);
      return 0;
    case WM_PAINT: paintStatic(control); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(control, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool staticRegistered = (win::registerBuiltIn(u"Static", &staticProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
