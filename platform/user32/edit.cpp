// The "Edit" class: one line of text the user types.
#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

void paint(HWND edit) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(edit, &ps);
  const ControlState s = stateOf(edit);
  askParentColours(edit, WM_CTLCOLOREDIT, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    const std::u16string shown = (s.style & ES_PASSWORD) ? std::u16string(s.text.size(), u'*') : s.text;
    fieldBox(c, c.bounds, c.bounds.right - 1, shown, s.enabled);
  }
  EndPaint(edit, &ps);
}

// Keeps the text within the limit; true when it changed.
bool setText(HWND edit, std::u16string text) {
  return update(edit, [&](win::Window* w) {
    if (w->textLimit && text.size() > w->textLimit) text.resize(w->textLimit);
    if (w->text == text) return false;
    w->text = std::move(text);
    return true;
  });
}

}  // namespace

LRESULT editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      std::u16string t;
      if (lParam) t = reinterpret_cast<LPCWSTR>(lParam);
      setText(edit, std::move(t));
      notifyParent(edit, EN_CHANGE);
      return TRUE;
    }
    case EM_LIMITTEXT:
      update(edit, [&](win::Window* w) {
        w->textLimit = wParam;
        return 0;
      });
      return 0;
    case EM_SETSEL: return 0;
    case WM_CHAR: {
      const ControlState s = stateOf(edit);
      if (!s.enabled || (s.style & ES_READONLY)) return 0;
      std::u16string t = s.text;
      const char16_t c = static_cast<char16_t>(wParam);
      if (c == u'\b') {
        if (t.empty()) return 0;
        t.pop_back();
      } else if (c >= 0x20) {
        if ((s.style & ES_NUMBER) && (c < u'0' || c > u'9')) {
          MessageBeep(MB_OK);
          return 0;
        }
        t += c;
      } else {
        return 0;
      }
      if (setText(edit, std::move(t))) notifyParent(edit, EN_CHANGE);
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(edit); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(edit, nullptr, FALSE); return 0;
    case WM_PAINT: paint(edit); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(edit, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool registered = (win::registerBuiltIn(u"Edit", &editProcedure), true);
}  // namespace

}  // namespace qv::platform::controls
