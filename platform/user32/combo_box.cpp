// The "ComboBox" class: a drop-down list of texts with one selected. The
// window's rectangle holds the closed box and, below it, the open list; a
// choice made in the open list (a click, Enter) or with the arrows of the
// closed box is confirmed with CBN_SELENDOK, an open list left with Escape
// with CBN_SELENDCANCEL.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/machine/wide_case.h"
#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kClosedHeight = 22;  // a closed list shows one line; the template height is the open list's
constexpr LONG kButtonWidth = 14;
constexpr size_t kMaxItemText = rc::kMaxTextUnits * 64;

std::u16string itemText(LPARAM text) {
  if (!text) return {};
  const auto* s = reinterpret_cast<LPCWSTR>(text);
  size_t n = 0;
  while (n < kMaxItemText && s[n]) ++n;
  return std::u16string(s, n);
}

LRESULT copyItem(const std::u16string& text, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out) return CB_ERR;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

// What the box holds and shows, copied whole for painting and the keys.
struct ComboState {
  std::vector<std::u16string> items;
  std::vector<LONG_PTR> itemData;
  INT selection = -1;
  bool dropped = false;
  INT droppedWidth = 0;  // the open list's width (0: the window's)
  INT horizontalExtent = 0;
  bool extendedUi = false;  // the down arrow opens the list
};

// The box's record.
struct Combo : ComboState {
  std::mutex m;
};

ComboState comboOf(HWND combo) { return inspectRecord<Combo>(combo, [](const Combo& r) { return ComboState(r); }); }

LONG rowHeight(const ControlState& s) { return lineHeight(fontOf(s.font)) + 2; }

void paintComboBox(HWND combo) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(combo, &ps);
  const ControlState s = stateOf(combo);
  const ComboState k = comboOf(combo);
  askParentColours(combo, WM_CTLCOLOREDIT, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    RECT r = c.bounds;
    r.bottom = std::min<LONG>(r.bottom, r.top + kClosedHeight);
    const std::u16string shown = (k.selection >= 0 && static_cast<size_t>(k.selection) < k.items.size())
                                     ? k.items[static_cast<size_t>(k.selection)]
                                     : std::u16string();
    fieldBox(c, r, r.right - kButtonWidth - 1, shown, s.enabled);
    fill(c, {r.right - kButtonWidth, r.top + 1, r.right - 1, r.bottom - 1}, RGB(210, 210, 210));
    if (k.dropped) {
      // The open list below the box, the selection highlighted.
      const LONG line = lineHeight(c.font) + 2;
      const LONG width = std::max<LONG>(r.right - r.left, k.droppedWidth);
      RECT list{r.left, r.bottom, r.left + width, r.bottom + line * static_cast<LONG>(k.items.size()) + 2};
      fill(c, list, RGB(255, 255, 255));
      frame(c, list, kEdge);
      for (size_t i = 0; i < k.items.size(); ++i) {
        const RECT row{list.left + 1, list.top + 1 + line * static_cast<LONG>(i), list.right - 1, list.top + 1 + line * static_cast<LONG>(i + 1)};
        const bool selected = static_cast<INT>(i) == k.selection;
        if (selected) fill(c, row, GetSysColor(COLOR_HIGHLIGHT));
        text(c, row, row.left + 2, row.top + 1, k.items[i], selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
      }
    }
  }
  EndPaint(combo, &ps);
}

void setDropped(HWND combo, bool dropped) {
  const bool changed = updateRecord<Combo>(combo, [&](Combo& r) { return std::exchange(r.dropped, dropped) != dropped; });
  if (changed) notifyParent(combo, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// Moves the selection; true when it changed (CBN_SELCHANGE sent).
bool moveSelection(HWND combo, INT to) {
  const ComboState k = comboOf(combo);
  if (k.items.empty()) return false;
  to = std::clamp<INT>(to, 0, static_cast<INT>(k.items.size()) - 1);
  if (to == k.selection) return false;
  updateRecord<Combo>(combo, [&](Combo& r) { r.selection = to; });
  notifyParent(combo, CBN_SELCHANGE);
  return true;
}

void closeList(HWND combo, bool confirmed) {
  notifyParent(combo, confirmed ? CBN_SELENDOK : CBN_SELENDCANCEL);
  setDropped(combo, false);
}

LRESULT click(HWND combo, LPARAM at) {
  SetFocus(combo);
  const ControlState s = stateOf(combo);
  const ComboState k = comboOf(combo);
  const LONG closed = std::min<LONG>(s.height, kClosedHeight);
  const LONG y = GET_Y_LPARAM(at);
  if (!k.dropped || y < closed) {
    setDropped(combo, !k.dropped);
    return 0;
  }
  const INT row = static_cast<INT>((y - closed - 1) / rowHeight(s));
  if (row < 0 || row >= static_cast<INT>(k.items.size())) return 0;
  moveSelection(combo, row);
  closeList(combo, true);
  return 0;
}

LRESULT keyDown(HWND combo, WPARAM key) {
  const ComboState k = comboOf(combo);
  const bool alt = GetKeyState(VK_MENU) < 0;
  if (k.dropped) {
    switch (key) {
      case VK_UP: moveSelection(combo, k.selection - 1); break;
      case VK_DOWN: moveSelection(combo, k.selection + 1); break;
      case VK_RETURN:
      case VK_F4: closeList(combo, true); break;
      case VK_ESCAPE: closeList(combo, false); break;
      default: break;
    }
    return 0;
  }
  if (key == VK_F4 || (key == VK_DOWN && (alt || k.extendedUi))) {
    setDropped(combo, true);
  } else if (key == VK_UP || key == VK_DOWN) {
    if (moveSelection(combo, k.selection + (key == VK_UP ? -1 : 1))) notifyParent(combo, CBN_SELENDOK);
  }
  return 0;
}

}  // namespace

LRESULT comboBoxProcedure(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Combo>(combo, message);
  switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const bool sorted = (GetWindowLongPtrW(combo, GWL_STYLE) & CBS_SORT) != 0;
      return updateRecord<Combo>(combo, [&](Combo& r) -> LRESULT {
        size_t at = r.items.size();
        std::u16string added = itemText(lParam);
        if (message == CB_INSERTSTRING && static_cast<intptr_t>(wParam) >= 0) {
          if (wParam > r.items.size()) return CB_ERR;
          at = wParam;
        } else if (message == CB_ADDSTRING && sorted) {
          const std::u16string key = wide::folded(added);
          at = static_cast<size_t>(std::upper_bound(r.items.begin(), r.items.end(), key,
                                                    [](const std::u16string& k, const std::u16string& item) {
                                                      return k < wide::folded(item);
                                                    }) -
                                   r.items.begin());
        }
        r.items.insert(r.items.begin() + static_cast<ptrdiff_t>(at), std::move(added));
        r.itemData.insert(r.itemData.begin() + static_cast<ptrdiff_t>(at), 0);
        return static_cast<LRESULT>(at);
      });
    }
    case CB_DELETESTRING:
      return updateRecord<Combo>(combo, [&](Combo& r) -> LRESULT {
        if (wParam >= r.items.size()) return CB_ERR;
        r.items.erase(r.items.begin() + static_cast<ptrdiff_t>(wParam));
        r.itemData.erase(r.itemData.begin() + static_cast<ptrdiff_t>(wParam));
        if (r.selection >= static_cast<INT>(r.items.size())) r.selection = -1;
        return static_cast<LRESULT>(r.items.size());
      });
    case CB_RESETCONTENT:
      updateRecord<Combo>(combo, [](Combo& r) {
        r.items.clear();
        r.itemData.clear();
        r.selection = -1;
      });
      return 0;
    case CB_GETCOUNT: return inspectRecord<Combo>(combo, [](const Combo& r) { return static_cast<LRESULT>(r.items.size()); });
    case CB_GETCURSEL: return inspectRecord<Combo>(combo, [](const Combo& r) { return static_cast<LRESULT>(r.selection); });
    case CB_SETCURSEL:
      return updateRecord<Combo>(combo, [&](Combo& r) -> LRESULT {
        if (static_cast<intptr_t>(wParam) < 0 || wParam >= r.items.size()) {
          r.selection = -1;
          return CB_ERR;
        }
        r.selection = static_cast<INT>(wParam);
        return r.selection;
      });
    case CB_GETLBTEXT:
      return inspectRecord<Combo>(combo, [&](const Combo& r) -> LRESULT {
        if (wParam >= r.items.size()) return CB_ERR;
        return copyItem(r.items[wParam], lParam);
      });
    case CB_GETLBTEXTLEN:
      return inspectRecord<Combo>(combo, [&](const Combo& r) -> LRESULT {
        if (wParam >= r.items.size()) return CB_ERR;
        return static_cast<LRESULT>(r.items[wParam].size());
      });
    case CB_FINDSTRINGEXACT: {
      const std::u16string t = itemText(lParam);
      return inspectRecord<Combo>(combo, [&](const Combo& r) -> LRESULT {
        for (size_t k = 0; k < r.items.size(); ++k)
          if (r.items[k] == t) return static_cast<LRESULT>(k);
        return CB_ERR;
      });
    }
    case CB_GETITEMDATA:
      return inspectRecord<Combo>(combo, [&](const Combo& r) { return wParam < r.itemData.size() ? r.itemData[wParam] : CB_ERR; });
    case CB_SETITEMDATA:
      return updateRecord<Combo>(combo, [&](Combo& r) -> LRESULT {
        if (wParam >= r.itemData.size()) return CB_ERR;
        r.itemData[wParam] = lParam;
        return TRUE;
      });
    case CB_SHOWDROPDOWN: setDropped(combo, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return comboOf(combo).dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: {
      const ControlState s = stateOf(combo);
      // The closed field's height is the font's, however tall the open list is.
      return static_cast<intptr_t>(wParam) < 0 ? kClosedHeight : rowHeight(s);
    }
    case CB_SETITEMHEIGHT: return CB_ERR;  // the rows follow the font
    case CB_GETDROPPEDWIDTH: {
      const INT given = comboOf(combo).droppedWidth;
      return given ? given : stateOf(combo).width;
    }
    case CB_SETDROPPEDWIDTH: {
      const INT given = updateRecord<Combo>(combo, [&](Combo& r) { return r.droppedWidth = static_cast<INT>(wParam); });
      return std::max<INT>(given, stateOf(combo).width);
    }
    case CB_GETHORIZONTALEXTENT: return comboOf(combo).horizontalExtent;
    case CB_SETHORIZONTALEXTENT:
      updateRecord<Combo>(combo, [&](Combo& r) { r.horizontalExtent = static_cast<INT>(wParam); });
      return 0;
    case CB_SETEXTENDEDUI:
      updateRecord<Combo>(combo, [&](Combo& r) { r.extendedUi = wParam != 0; });
      return 0;
    case CB_GETEXTENDEDUI: return comboOf(combo).extendedUi ? TRUE : FALSE;
    case WM_LBUTTONDOWN: return click(combo, lParam);
    case WM_KEYDOWN: return keyDown(combo, wParam);
    case WM_KILLFOCUS: setDropped(combo, false); return 0;
    case WM_SETFOCUS: notifyParent(combo, CBN_SETFOCUS); return 0;
    // An open list takes Enter and Escape from the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (comboOf(combo).dropped ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT: paintComboBox(combo); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(combo, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool comboBoxRegistered = (win::registerBuiltIn(u"ComboBox", &comboBoxProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
