// The "ListBox" class: lines of text, one of them selected unless the list
// is LBS_NOSEL, scrolled a line at a time and, with WS_HSCROLL and a
// horizontal extent wider than the list, sideways.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kItemTextInset = 2;
constexpr LONG kScrollStepX = 8;

LONG itemHeight(const ControlState& s) { return lineHeight(fontOf(s.font)); }

struct Scroll {
  INT top = 0;     // the first line shown
  INT extent = 0;  // how wide the lines scroll (0: not)
  INT offset = 0;  // how far they are scrolled
};

// What the list holds and shows, copied whole for painting and the mouse.
struct ListState {
  std::vector<std::u16string> items;
  std::vector<LONG_PTR> itemData;
  INT selection = -1;
  Scroll scroll;
};

// The list's record.
struct List : ListState {
  std::mutex m;
};

ListState listOf(HWND list) { return inspectRecord<List>(list, [](const List& r) { return ListState(r); }); }
Scroll scrollOf(HWND list) { return inspectRecord<List>(list, [](const List& r) { return r.scroll; }); }

bool showsHorizontalBar(const ControlState& s, const Scroll& sc) {
  return (s.style & WS_HSCROLL) && sc.extent > s.width - 2;
}

// The area the lines are drawn in, inside the frame and the scroll bars.
RECT linesArea(const ControlState& s, const Scroll& sc) {
  return {1, 1, s.width - 1 - ((s.style & WS_VSCROLL) ? scrollBarWidth() : 0),
          s.height - 1 - (showsHorizontalBar(s, sc) ? GetSystemMetrics(SM_CYHSCROLL) : 0)};
}

INT visibleItems(const ControlState& s) {
  const RECT a = linesArea(s, Scroll{});
  return std::max<INT>(1, static_cast<INT>((a.bottom - a.top) / std::max<LONG>(1, itemHeight(s))));
}

void setTop(HWND list, INT top) {
  const INT visible = visibleItems(stateOf(list));
  updateRecord<List>(list, [&](List& r) {
    const INT last = std::max<INT>(0, static_cast<INT>(r.items.size()) - visible);
    r.scroll.top = std::clamp(top, 0, last);
  });
  InvalidateRect(list, nullptr, FALSE);
}

void setOffset(HWND list, INT offset) {
  const ControlState s = stateOf(list);
  updateRecord<List>(list, [&](List& r) {
    const INT most = std::max<INT>(0, r.scroll.extent - (s.width - 2 - ((s.style & WS_VSCROLL) ? scrollBarWidth() : 0)));
    r.scroll.offset = std::clamp(offset, 0, most);
  });
  InvalidateRect(list, nullptr, FALSE);
}

void paintListBox(HWND list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  const ControlState s = stateOf(list);
  HBRUSH brush = askParentColours(list, WM_CTLCOLORLISTBOX, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    const ListState l = listOf(list);
    const Scroll& sc = l.scroll;
    const RECT r = c.bounds;
    fill(c, r, s.enabled ? RGB(255, 255, 255) : kFace);
    fillWithBrush(c, brush);
    frame(c, r, kEdge);
    const RECT a = linesArea(s, sc);
    const RECT area{r.left + a.left, r.top + a.top, r.left + a.right, r.top + a.bottom};
    const LONG height = itemHeight(s);
    LONG y = area.top;
    for (size_t k = static_cast<size_t>(std::max(0, sc.top)); k < l.items.size() && y < area.bottom; ++k, y += height) {
      const bool selected = !(s.style & LBS_NOSEL) && static_cast<INT>(k) == l.selection;
      if (selected) fill(c, {area.left, y, area.right, y + height}, GetSysColor(COLOR_HIGHLIGHT));
      text(c, area, area.left + kItemTextInset - sc.offset, y, l.items[k],
           selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : (s.enabled ? c.textColour : kGreyText));
    }
    if (s.style & WS_VSCROLL) verticalScrollBar(c, {r.left, r.top + 1, r.right - 1, area.bottom}, s.enabled);
    if (showsHorizontalBar(s, sc)) {
      const RECT bar{area.left, area.bottom, area.right, r.bottom - 1};
      const LONG half = (bar.right - bar.left) / 2;
      fill(c, bar, RGB(232, 232, 232));
      frame(c, {bar.left, bar.top, bar.left + half, bar.bottom}, kEdge);
      frame(c, {bar.right - half, bar.top, bar.right, bar.bottom}, kEdge);
    }
  }
  EndPaint(list, &ps);
}

void select(HWND list, INT index) {
  const ControlState s = stateOf(list);
  if (s.style & LBS_NOSEL) return;
  const bool moved = updateRecord<List>(list, [&](List& r) {
    if (index < 0 || index >= static_cast<INT>(r.items.size()) || index == r.selection) return false;
    r.selection = index;
    return true;
  });
  if (!moved) return;
  if (s.style & LBS_NOTIFY) notifyParent(list, LBN_SELCHANGE);
  InvalidateRect(list, nullptr, FALSE);
}

LRESULT click(HWND list, LPARAM at) {
  SetFocus(list);
  const ControlState s = stateOf(list);
  const Scroll sc = scrollOf(list);
  const RECT a = linesArea(s, sc);
  const LONG x = GET_X_LPARAM(at), y = GET_Y_LPARAM(at);
  if ((s.style & WS_VSCROLL) && x >= a.right) {
    setTop(list, sc.top + (y < s.height / 2 ? -1 : 1));
  } else if (showsHorizontalBar(s, sc) && y >= a.bottom) {
    setOffset(list, sc.offset + (x < s.width / 2 ? -kScrollStepX : kScrollStepX));
  } else if (y >= a.top && y < a.bottom) {
    select(list, sc.top + static_cast<INT>((y - a.top) / std::max<LONG>(1, itemHeight(s))));
  }
  return 0;
}

LRESULT scroll(HWND list, UINT message, WORD code) {
  const ControlState s = stateOf(list);
  const Scroll sc = scrollOf(list);
  if (message == WM_HSCROLL) {
    const INT page = s.width - 2;
    switch (code) {
      case SB_LINELEFT: setOffset(list, sc.offset - kScrollStepX); break;
      case SB_LINERIGHT: setOffset(list, sc.offset + kScrollStepX); break;
      case SB_PAGELEFT: setOffset(list, sc.offset - page); break;
      case SB_PAGERIGHT: setOffset(list, sc.offset + page); break;
      case SB_TOP: setOffset(list, 0); break;
      case SB_BOTTOM: setOffset(list, sc.extent); break;
      default: break;
    }
    return 0;
  }
  const INT page = visibleItems(s);
  switch (code) {
    case SB_LINEUP: setTop(list, sc.top - 1); break;
    case SB_LINEDOWN: setTop(list, sc.top + 1); break;
    case SB_PAGEUP: setTop(list, sc.top - page); break;
    case SB_PAGEDOWN: setTop(list, sc.top + page); break;
    case SB_TOP: setTop(list, 0); break;
    case SB_BOTTOM: setTop(list, static_cast<INT>(listOf(list).items.size())); break;
    default: break;
  }
  return 0;
}

std::u16string itemText(LPARAM text) {
  if (!text) return {};
  const auto* s = reinterpret_cast<LPCWSTR>(text);
  size_t n = 0;
  while (n < rc::kMaxTextUnits * 64 && s[n]) ++n;
  return std::u16string(s, n);
}

}  // namespace

LRESULT listBoxProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<List>(list, message);
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      const LRESULT at = updateRecord<List>(list, [&](List& r) -> LRESULT {
        size_t k = r.items.size();
        if (message == LB_INSERTSTRING && static_cast<intptr_t>(wParam) >= 0) {
          if (wParam > r.items.size()) return LB_ERR;
          k = wParam;
        }
        r.items.insert(r.items.begin() + static_cast<ptrdiff_t>(k), itemText(lParam));
        r.itemData.insert(r.itemData.begin() + static_cast<ptrdiff_t>(k), 0);
        if (r.selection >= static_cast<INT>(k)) ++r.selection;
        return static_cast<LRESULT>(k);
      });
      InvalidateRect(list, nullptr, FALSE);
      return at;
    }
    case LB_DELETESTRING:
      return updateRecord<List>(list, [&](List& r) -> LRESULT {
        if (wParam >= r.items.size()) return LB_ERR;
        r.items.erase(r.items.begin() + static_cast<ptrdiff_t>(wParam));
        r.itemData.erase(r.itemData.begin() + static_cast<ptrdiff_t>(wParam));
        if (r.selection == static_cast<INT>(wParam)) r.selection = -1;
        else if (r.selection > static_cast<INT>(wParam)) --r.selection;
        r.scroll.top = std::min<INT>(r.scroll.top, std::max<INT>(0, static_cast<INT>(r.items.size()) - 1));
        return static_cast<LRESULT>(r.items.size());
      });
    case LB_RESETCONTENT:
      updateRecord<List>(list, [](List& r) {
        r.items.clear();
        r.itemData.clear();
        r.selection = -1;
        r.scroll.top = 0;
      });
      InvalidateRect(list, nullptr, FALSE);
      return 0;
    case LB_GETCOUNT: return inspectRecord<List>(list, [](const List& r) { return static_cast<LRESULT>(r.items.size()); });
    case LB_GETTEXT:
      return inspectRecord<List>(list, [&](const List& r) -> LRESULT {
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (wParam >= r.items.size() || !out) return LB_ERR;
        const std::u16string& t = r.items[wParam];
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
        return static_cast<LRESULT>(t.size());
      });
    case LB_GETTEXTLEN:
      return inspectRecord<List>(list, [&](const List& r) -> LRESULT {
        return wParam < r.items.size() ? static_cast<LRESULT>(r.items[wParam].size()) : LB_ERR;
      });
    case LB_FINDSTRINGEXACT: {
      const std::u16string t = itemText(lParam);
      return inspectRecord<List>(list, [&](const List& r) -> LRESULT {
        for (size_t k = 0; k < r.items.size(); ++k)
          if (r.items[k] == t) return static_cast<LRESULT>(k);
        return LB_ERR;
      });
    }
    case LB_SETCURSEL: {
      const ControlState s = stateOf(list);
      if (s.style & LBS_NOSEL) return LB_ERR;
      const INT k = static_cast<INT>(static_cast<intptr_t>(wParam));
      const INT now = updateRecord<List>(list, [&](List& r) { return r.selection = k >= 0 && k < static_cast<INT>(r.items.size()) ? k : -1; });
      InvalidateRect(list, nullptr, FALSE);
      return now == k ? k : LB_ERR;
    }
    case LB_GETCURSEL: {
      const INT now = inspectRecord<List>(list, [](const List& r) { return r.selection; });
      return (GetWindowLongPtrW(list, GWL_STYLE) & LBS_NOSEL) || now < 0 ? LB_ERR : now;
    }
    case LB_GETTOPINDEX: return scrollOf(list).top;
    case LB_SETTOPINDEX:
      if (wParam >= listOf(list).items.size() && wParam != 0) return LB_ERR;
      setTop(list, static_cast<INT>(wParam));
      return 0;
    case LB_SETHORIZONTALEXTENT:
      updateRecord<List>(list, [&](List& r) { r.scroll.extent = std::max<INT>(0, static_cast<INT>(wParam)); });
      setOffset(list, scrollOf(list).offset);
      return 0;
    case LB_GETHORIZONTALEXTENT: return scrollOf(list).extent;
    case LB_GETITEMHEIGHT: return itemHeight(stateOf(list));
    case WM_VSCROLL:
    case WM_HSCROLL: return scroll(list, message, LOWORD(wParam));
    case WM_LBUTTONDOWN: return click(list, lParam);
    case WM_KEYDOWN: {
      const ControlState s = stateOf(list);
      if (wParam != VK_UP && wParam != VK_DOWN) return 0;
      const INT step = wParam == VK_UP ? -1 : 1;
      if (s.style & LBS_NOSEL) setTop(list, scrollOf(list).top + step);
      else {
        const INT now = inspectRecord<List>(list, [](const List& r) { return r.selection; });
        select(list, now < 0 ? 0 : now + step);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(list, nullptr, FALSE); return 0;
    case WM_PAINT: paintListBox(list); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(list, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool listBoxRegistered = (win::registerBuiltIn(u"ListBox", &listBoxProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
