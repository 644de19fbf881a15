// The "Button" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kCheckBox = 13;        // side of a check box, width of a radio button's circle
constexpr double kRadioDot = 2.5;     // radius of a checked radio button's dot
constexpr LONG kGroupCaptionIndent = 8;
constexpr LONG kGroupCaptionGap = 2;  // frame left open on each side of the caption
constexpr LONG kLabelGap = 4;

DWORD typeOf(DWORD style) { return style & BS_TYPEMASK; }
bool isPush(DWORD style) { return typeOf(style) == BS_PUSHBUTTON || typeOf(style) == BS_DEFPUSHBUTTON; }
bool autoChecks(DWORD style) { return typeOf(style) == BS_AUTOCHECKBOX || typeOf(style) == BS_AUTORADIOBUTTON; }

// The button's record.
struct Button {
  std::mutex m;
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  HANDLE image = nullptr;  // BM_SETIMAGE
};

UINT checkOf(HWND button) { return inspectRecord<Button>(button, [](const Button& r) { return r.check; }); }
bool pushedOf(HWND button) { return inspectRecord<Button>(button, [](const Button& r) { return r.pushed; }); }

// The other auto radio buttons of a radio button's group: the buttons of the
// same parent from the last WS_GROUP at or before it up to the next WS_GROUP.
std::vector<HWND> radioGroupOf(HWND button) {
  std::lock_guard l(win::lock());
  std::vector<HWND> group;
  const win::Window* b = win::find(button);
  const win::Window* d = b ? win::find(b->parent) : nullptr;
  if (!d) return group;
  const auto& kids = d->children;
  auto at = std::find(kids.begin(), kids.end(), button);
  if (at == kids.end()) return group;
  auto first = at;
  while (first != kids.begin()) {
    const win::Window* k = win::find(*first);
    if (k && (k->style & WS_GROUP)) break;
    --first;
  }
  for (auto it = first; it != kids.end(); ++it) {
    const win::Window* k = win::find(*it);
    if (!k) continue;
    if (it != first && (k->style & WS_GROUP)) break;
    if (k != b && k->className == u"Button" && typeOf(k->style) == BS_AUTORADIOBUTTON) group.push_back(k->handle);
  }
  return group;
}

void uncheckRadioGroup(HWND button) {
  for (HWND k : radioGroupOf(button))
    if (checkOf(k) != BST_UNCHECKED) updateRecord<Button>(k, [](Button& r) { r.check = BST_UNCHECKED; });
}

void click(HWND button) {
  const std::optional<DWORD> style =
      inspect(button, [](const win::Window* w) { return w->enabled ? std::optional<DWORD>(w->style) : std::nullopt; });
  if (!style) return;
  const bool radio = typeOf(*style) == BS_AUTORADIOBUTTON;
  updateRecord<Button>(button, [&](Button& r) {
    if (autoChecks(*style)) r.check = radio || r.check != BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  });
  if (radio) uncheckRadioGroup(button);
  notifyParent(button, BN_CLICKED);
}

void paintButton(HWND button) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(button, &ps);
  const ControlState s = stateOf(button);
  const auto [check, pushed, picture] =
      inspectRecord<Button>(button, [](const Button& r) { return std::tuple{r.check, r.pushed, r.image}; });
  const DWORD type = typeOf(s.style);
  if (type == BS_OWNERDRAW) {
    askOwnerToDraw(button, dc, s, ODT_BUTTON);
    EndPaint(button, &ps);
    return;
  }
  const HBRUSH brush = askParentColours(button, isPush(s.style) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (!c.valid) {
    EndPaint(button, &ps);
    return;
  }
  const RECT r = c.bounds;
  const LONG h = r.bottom - r.top;
  const COLORREF ink = s.enabled ? c.textColour : kGreyText;
  if (isPush(s.style)) {
    fill(c, r, pushed ? RGB(204, 228, 247) : RGB(225, 225, 225));
    const bool strong = type == BS_DEFPUSHBUTTON;
    frame(c, r, strong ? RGB(0, 84, 153) : kEdge, strong ? 2 : 1);
    if (picture) {
      const SIZE is = imageSize(picture);
      image(c, picture, r.left + (r.right - r.left - is.cx) / 2, r.top + (h - is.cy) / 2);
    } else {
      const Label label = labelOf(s.text);
      const LONG width = textWidth(label.shown, c.font), height = lineHeight(c.font);
      labelLine(c, r, r.left + (r.right - r.left - width) / 2, r.top + (h - height) / 2, label, 0, label.shown.size(),
                s.enabled ? RGB(0, 0, 0) : kGreyText);
    }
  } else if (type == BS_GROUPBOX) {
    // Only the frame and the caption: the group's controls lie inside it,
    // below it in the z-order, and stay seen.
    const Label caption = labelOf(s.text);
    const LONG edge = r.top + lineHeight(c.font) / 2, textLeft = r.left + kGroupCaptionIndent;
    frame(c, {r.left, edge, r.right, r.bottom}, kEdge);
    if (!caption.shown.empty()) {
      const LONG width = textWidth(caption.shown, c.font);
      fillWithBrush(c, {textLeft - kGroupCaptionGap, r.top, textLeft + width + kGroupCaptionGap, r.top + lineHeight(c.font)},
                    brush);
      fill(c, {textLeft - kGroupCaptionGap, edge, textLeft + width + kGroupCaptionGap, edge + 1}, kFace);
      labelLine(c, r, textLeft, r.top, caption, 0, caption.shown.size(), ink);
    }
  } else {
    fillWithBrush(c, brush);
    const bool radio = type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
    const LONG top = r.top + (h - kCheckBox) / 2;
    if (radio) {
      const double cx = r.left + kCheckBox / 2.0, cy = top + kCheckBox / 2.0;
      disc(c, cx, cy, kCheckBox / 2.0, kEdge);
      disc(c, cx, cy, kCheckBox / 2.0 - 1, RGB(255, 255, 255));
      if (check == BST_CHECKED) disc(c, cx, cy, kRadioDot, RGB(0, 0, 0));
    } else {
      const RECT b{r.left, top, r.left + kCheckBox, top + kCheckBox};
      fill(c, b, RGB(255, 255, 255));
      frame(c, b, kEdge);
      if (check == BST_CHECKED) fill(c, {b.left + 3, b.top + 3, b.right - 3, b.bottom - 3}, RGB(0, 0, 0));
    }
    wrappedText(c, {r.left + kCheckBox + kLabelGap, r.top, r.right, r.bottom}, labelOf(s.text), ink, SS_LEFT);
  }
  EndPaint(button, &ps);
}

bool inside(HWND button, LPARAM at) {
  RECT r;
  GetClientRect(button, &r);
  const LONG x = GET_X_LPARAM(at), y = GET_Y_LPARAM(at);
  return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

void setPushed(HWND button, bool pushed) {
  updateRecord<Button>(button, [&](Button& r) { r.pushed = pushed; });
}

}  // namespace

LRESULT buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Button>(button, message);
  switch (message) {
    case BM_GETCHECK: return checkOf(button);
    case BM_SETCHECK: {
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE));
      updateRecord<Button>(button, [&](Button& r) { r.check = static_cast<UINT>(wParam); });
      if (wParam == BST_CHECKED && typeOf(style) == BS_AUTORADIOBUTTON) uncheckRadioGroup(button);
      return 0;
    }
    case BM_GETSTATE:
      return inspectRecord<Button>(button, [](const Button& r) { return static_cast<LRESULT>(r.check | (r.pushed ? BST_PUSHED : 0)); });
    case BM_SETSTATE: setPushed(button, wParam != 0); return 0;
    case BM_SETSTYLE:
      update(button, [&](win::Window* w) {
        w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        return 0;
      });
      return 0;
    case BM_SETIMAGE:
      return updateRecord<Button>(button, [&](Button& r) { return reinterpret_cast<LRESULT>(std::exchange(r.image, reinterpret_cast<HANDLE>(lParam))); });
    case BM_GETIMAGE: return inspectRecord<Button>(button, [](const Button& r) { return reinterpret_cast<LRESULT>(r.image); });
    case BM_CLICK: click(button); return 0;
    case WM_GETDLGCODE: {
      const DWORD type = typeOf(static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)));
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
      setPushed(button, true);
      SetCapture(button);
      if (GetWindowLongPtrW(button, GWL_STYLE) & WS_TABSTOP) SetFocus(button);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == button) setPushed(button, inside(button, lParam));
      return 0;
    case WM_LBUTTONUP: {
      const bool wasPushed = pushedOf(button);
      const bool captured = GetCapture() == button;
      setPushed(button, false);
      if (captured) ReleaseCapture();
      if (captured && wasPushed && inside(button, lParam)) click(button);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) setPushed(button, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && pushedOf(button)) {
        setPushed(button, false);
        click(button);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(button, nullptr, FALSE);
      if (GetWindowLongPtrW(button, GWL_STYLE) & BS_NOTIFY) notifyParent(button, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    // A group box only frames its buttons: the mouse passes through it.
    case WM_NCHITTEST:
      if (typeOf(static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE))) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(button, message, wParam, lParam);
    case WM_PAINT: paintButton(button); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(button, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool buttonRegistered = (win::registerBuiltIn(u"Button", &buttonProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
