// The "SysListView32" class in report view and its "SysHeader32" header:
// rows under column titles, painted with the parent's custom draw, and the
// notifications of clicks on rows and titles.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "machine/wide_text.h"
#include "platform/commctrl.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kSmallImage = 16;
constexpr LONG kRowPadding = 2;
constexpr LONG kHeaderPadding = 6;
constexpr LONG kLabelGap = 2;
constexpr INT kHeaderId = 0;
constexpr size_t kMaxItemText = 1024;

struct Column {
  INT width = 0;
  std::u16string title;
};

struct Item {
  std::vector<std::u16string> texts;  // by sub-item
  INT image = -1;
  UINT state = 0;
  LPARAM param = 0;
};

struct ListView {
  std::vector<Column> columns;
  std::vector<Item> items;
  INT top = 0;
  HIMAGELIST small = nullptr;
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateImages = nullptr;
  DWORD extended = 0;
  COLORREF background = CLR_INVALID;
  HWND header = nullptr;
  bool pressed = false;  // a button press began on the rows
};

// A list's model is its window's record and belongs to the window's thread.
std::shared_ptr<ListView> modelOf(HWND list) { return win::recordOf<ListView>(list); }

std::u16string textOf(LPCSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKA) return {};
  size_t n = 0;
  while (n < kMaxItemText && text[n]) ++n;
  return ansi::widen(std::string_view(text, n));
}

// Cut to the buffer and ended: the A form in the ANSI code page, the W form as kept.
template <typename Text>
void copyCut(const Text& text, typename Text::value_type* buffer, INT size) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
  text.copy(buffer, n);
  buffer[n] = 0;
}

void copyText(const std::u16string& text, LPSTR buffer, INT size) { copyCut(ansi::narrow(text), buffer, size); }
void copyText(const std::u16string& text, LPWSTR buffer, INT size) { copyCut(text, buffer, size); }

LOGFONTW fontOf(HWND window) {
  const ControlState s = stateOf(window);
  std::lock_guard l(gdi::lock());
  gdi::GdiObject* f = gdi::object(s.font);
  return f && f->kind == gdi::GdiObject::Kind::font ? f->font : gdi::guiFont();
}

LONG rowHeight(HWND list) { return std::max(kSmallImage, lineHeight(fontOf(list))) + kRowPadding; }

LONG headerHeight(HWND list) {
  const ControlState s = stateOf(list);
  if (s.style & LVS_NOCOLUMNHEADER) return 0;
  return lineHeight(fontOf(list)) + kHeaderPadding;
}

INT perPage(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  return std::max<INT>(0, static_cast<INT>((client.bottom - headerHeight(list)) / rowHeight(list)));
}

LONG columnLeft(const ListView& v, INT column) {
  LONG x = 0;
  for (INT i = 0; i < column && i < static_cast<INT>(v.columns.size()); ++i) x += v.columns[static_cast<size_t>(i)].width;
  return x;
}

LONG columnsWidth(const ListView& v) { return columnLeft(v, static_cast<INT>(v.columns.size())); }

// The rectangles of a row: bounds, icon, label (report view).
RECT itemRect(HWND list, const ListView& v, INT item, INT part) {
  const LONG height = rowHeight(list);
  const LONG top = headerHeight(list) + (item - v.top) * height;
  const LONG first = v.columns.empty() ? 0 : v.columns[0].width;
  const LONG iconWidth = v.small ? kSmallImage : 0;
  switch (part) {
    case LVIR_ICON: return {0, top, iconWidth, top + height};
    case LVIR_LABEL: return {iconWidth + (v.small ? kLabelGap : 0), top, std::max(first, iconWidth), top + height};
    case LVIR_SELECTBOUNDS: return {0, top, first, top + height};
    default: return {0, top, columnsWidth(v), top + height};
  }
}

RECT subItemRect(HWND list, const ListView& v, INT item, INT subItem, INT part) {
  if (subItem == 0) return itemRect(list, v, item, part == LVIR_BOUNDS ? LVIR_BOUNDS : part);
  const RECT row = itemRect(list, v, item, LVIR_BOUNDS);
  const LONG left = columnLeft(v, subItem);
  return {left, row.top, left + v.columns[static_cast<size_t>(subItem)].width, row.bottom};
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

INT hitTest(HWND list, const ListView& v, LVHITTESTINFO& info, bool subItems) {
  info.flags = LVHT_NOWHERE;
  info.iItem = -1;
  info.iSubItem = 0;
  const INT last = std::min<INT>(static_cast<INT>(v.items.size()), v.top + perPage(list) + 1);
  for (INT i = v.top; i < last; ++i) {
    const RECT bounds = itemRect(list, v, i, LVIR_BOUNDS);
    if (!inside(bounds, info.pt)) continue;
    if (inside(itemRect(list, v, i, LVIR_ICON), info.pt)) info.flags = LVHT_ONITEMICON;
    else if (info.pt.x < itemRect(list, v, i, LVIR_LABEL).right || subItems) info.flags = LVHT_ONITEMLABEL;
    else return -1;
    info.iItem = i;
    if (subItems)
      for (INT c = 1; c < static_cast<INT>(v.columns.size()); ++c)
        if (inside(subItemRect(list, v, i, c, LVIR_BOUNDS), info.pt)) info.iSubItem = c;
    return i;
  }
  return -1;
}

void invalidate(HWND list) { InvalidateRect(list, nullptr, TRUE); }

LRESULT notify(HWND from, UINT code, NMHDR& header) {
  const ControlState s = stateOf(from);
  header.hwndFrom = from;
  header.idFrom = static_cast<UINT_PTR>(s.id);
  header.code = code;
  if (!s.parent) return 0;
  return SendMessageW(s.parent, WM_NOTIFY, static_cast<WPARAM>(s.id), reinterpret_cast<LPARAM>(&header));
}

LRESULT notifyItem(HWND list, UINT code, INT item, INT subItem, POINT at) {
  NMITEMACTIVATE n{};
  n.iItem = item;
  n.iSubItem = subItem;
  n.ptAction = at;
  return notify(list, code, n.hdr);
}

// Gives rows new states, each change first offered to the parent: a
// nonzero LVN_ITEMCHANGING keeps the row. The parent may change the list
// while it is asked, so rows are looked up again after each answer.
void changeRows(HWND list, ListView& v, const std::vector<std::pair<INT, UINT>>& wanted) {
  for (const auto& [item, state] : wanted) {
    if (item < 0 || item >= static_cast<INT>(v.items.size())) continue;
    const Item& it = v.items[static_cast<size_t>(item)];
    if (it.state == state) continue;
    NMLISTVIEW n{};
    n.iItem = item;
    n.uNewState = state;
    n.uOldState = it.state;
    n.uChanged = LVIF_STATE;
    n.lParam = it.param;
    if (notify(list, LVN_ITEMCHANGING, n.hdr)) continue;
    if (item >= static_cast<INT>(v.items.size())) continue;
    v.items[static_cast<size_t>(item)].state = state;
    NMLISTVIEW done = n;
    notify(list, LVN_ITEMCHANGED, done.hdr);
  }
}

void setState(HWND list, ListView& v, INT item, UINT state, UINT mask) {
  const auto with = [&](INT i) { return (v.items[static_cast<size_t>(i)].state & ~mask) | (state & mask); };
  std::vector<std::pair<INT, UINT>> wanted;
  if (item == -1) {
    for (INT i = 0; i < static_cast<INT>(v.items.size()); ++i) wanted.emplace_back(i, with(i));
  } else {
    if (item < 0 || item >= static_cast<INT>(v.items.size())) return;
    // One row holds the focus.
    if (state & mask & LVIS_FOCUSED)
      for (INT i = 0; i < static_cast<INT>(v.items.size()); ++i)
        if (i != item) wanted.emplace_back(i, v.items[static_cast<size_t>(i)].state & ~LVIS_FOCUSED);
    wanted.emplace_back(item, with(item));
  }
  changeRows(list, v, wanted);
}

// The row alone selected and focused; every other row neither.
void selectOnly(HWND list, ListView& v, INT item) {
  std::vector<std::pair<INT, UINT>> wanted;
  for (INT i = 0; i < static_cast<INT>(v.items.size()); ++i)
    if (i != item) wanted.emplace_back(i, v.items[static_cast<size_t>(i)].state & ~(LVIS_SELECTED | LVIS_FOCUSED));
  if (item >= 0 && item < static_cast<INT>(v.items.size()))
    wanted.emplace_back(item, v.items[static_cast<size_t>(item)].state | LVIS_SELECTED | LVIS_FOCUSED);
  changeRows(list, v, wanted);
}

void ensureVisible(HWND list, ListView& v, INT item) {
  if (item < 0 || item >= static_cast<INT>(v.items.size())) return;
  const INT page = std::max(1, perPage(list));
  if (item < v.top) v.top = item;
  else if (item >= v.top + page) v.top = item - page + 1;
}

// The default drawing of one sub-item.
void drawSubItem(HWND list, const ListView& v, HDC dc, INT item, INT column, bool enabled, COLORREF text, COLORREF back) {
  const Item& it = v.items[static_cast<size_t>(item)];
  const bool selected = (it.state & LVIS_SELECTED) && enabled && (GetFocus() == list || (stateOf(list).style & LVS_SHOWSELALWAYS));
  if (selected) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  RECT r = subItemRect(list, v, item, column, LVIR_BOUNDS);
  if (column == 0) {
    r.right = v.columns.empty() ? r.right : v.columns[0].width;
    if (v.small && it.image >= 0) {
      const RECT icon = itemRect(list, v, item, LVIR_ICON);
      ImageList_Draw(v.small, it.image, dc, icon.left, icon.top + (icon.bottom - icon.top - kSmallImage) / 2, ILD_TRANSPARENT);
    }
    r.left = itemRect(list, v, item, LVIR_LABEL).left;
  }
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  const std::u16string& t = static_cast<size_t>(column) < it.texts.size() ? it.texts[static_cast<size_t>(column)] : std::u16string();
  SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT tr{r.left + kLabelGap, r.top, r.right - kLabelGap, r.bottom};
  DrawTextW(dc, t.c_str(), static_cast<INT>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void paintListView(HWND list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  const std::shared_ptr<ListView> v = modelOf(list);
  const ControlState s = stateOf(list);
  if (!v) {
    EndPaint(list, &ps);
    return;
  }
  const COLORREF back = v->background == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : v->background;
  RECT client{};
  GetClientRect(list, &client);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = s.font ? SelectObject(dc, s.font) : nullptr;

  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  const LRESULT whole = notify(list, NM_CUSTOMDRAW, cd.nmcd.hdr);
  const INT last = std::min<INT>(static_cast<INT>(v->items.size()), v->top + perPage(list) + 1);
  for (INT i = v->top; i < last && !(whole & CDRF_SKIPDEFAULT); ++i) {
    const Item& it = v->items[static_cast<size_t>(i)];
    LRESULT itemAnswer = CDRF_DODEFAULT;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT), textBack = back;
    if (whole & CDRF_NOTIFYITEMDRAW) {
      cd = {};
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.nmcd.hdc = dc;
      cd.nmcd.rc = itemRect(list, *v, i, LVIR_BOUNDS);
      cd.nmcd.dwItemSpec = static_cast<UINT_PTR>(i);
      cd.nmcd.uItemState = ((it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0) |
                           (s.enabled ? 0 : CDIS_DISABLED);
      cd.nmcd.lItemlParam = it.param;
      cd.clrText = text;
      cd.clrTextBk = textBack;
      itemAnswer = notify(list, NM_CUSTOMDRAW, cd.nmcd.hdr);
      text = cd.clrText;
      textBack = cd.clrTextBk;
    }
    if (itemAnswer & CDRF_SKIPDEFAULT) continue;
    const INT columns = std::max<INT>(1, static_cast<INT>(v->columns.size()));
    for (INT c = 0; c < columns; ++c) {
      if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
        cd = {};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cd.nmcd.hdc = dc;
        cd.nmcd.rc = subItemRect(list, *v, i, c, LVIR_BOUNDS);
        cd.nmcd.dwItemSpec = static_cast<UINT_PTR>(i);
        cd.nmcd.uItemState = ((it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = it.param;
        cd.iSubItem = c;
        cd.clrText = text;
        cd.clrTextBk = textBack;
        if (notify(list, NM_CUSTOMDRAW, cd.nmcd.hdr) & CDRF_SKIPDEFAULT) continue;
      }
      // The parent may have changed the rows while it drew.
      if (i >= static_cast<INT>(v->items.size())) break;
      drawSubItem(list, *v, dc, i, c, s.enabled, text, textBack);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(list, &ps);
}

void placeHeader(HWND list, ListView& v) {
  if (!v.header) return;
  RECT client{};
  GetClientRect(list, &client);
  const LONG h = headerHeight(list);
  SetWindowPos(v.header, nullptr, 0, 0, client.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(v.header, h > 0 ? SW_SHOWNA : SW_HIDE);
  InvalidateRect(v.header, nullptr, TRUE);
}

LRESULT insertItem(HWND list, ListView& v, const LVITEMA* in) {
  if (!in || in->iSubItem != 0) return -1;
  Item it;
  it.texts.assign(std::max<size_t>(1, v.columns.size()), std::u16string());
  if (in->mask & LVIF_TEXT) it.texts[0] = textOf(in->pszText);
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.param = in->lParam;
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
  const INT at = std::clamp<INT>(in->iItem, 0, static_cast<INT>(v.items.size()));
  v.items.insert(v.items.begin() + at, std::move(it));
  invalidate(list);
  return at;
}

BOOL setItem(HWND list, ListView& v, const LVITEMA* in) {
  if (!in || in->iItem < 0 || in->iItem >= static_cast<INT>(v.items.size()) || in->iSubItem < 0) return FALSE;
  Item& it = v.items[static_cast<size_t>(in->iItem)];
  if (in->mask & LVIF_TEXT) {
    if (it.texts.size() <= static_cast<size_t>(in->iSubItem)) it.texts.resize(static_cast<size_t>(in->iSubItem) + 1);
    it.texts[static_cast<size_t>(in->iSubItem)] = textOf(in->pszText);
  }
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_STATE) setState(list, v, in->iItem, in->state, in->stateMask);
  }
  invalidate(list);
  return TRUE;
}

template <typename LvItem>
BOOL getItem(const ListView& v, LvItem* out) {
  if (!out || out->iItem < 0 || out->iItem >= static_cast<INT>(v.items.size()) || out->iSubItem < 0) return FALSE;
  const Item& it = v.items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT)
    copyText(static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : u"",
             out->pszText, out->cchTextMax);
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.param;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  return TRUE;
}

// The units copied, the end left out.
template <typename LvItem>
LRESULT getItemText(const ListView& v, INT item, LvItem* in) {
  if (!in) return 0;
  in->mask = LVIF_TEXT;
  in->iItem = item;
  if (!getItem(v, in)) return 0;
  using Unit = std::remove_pointer_t<decltype(in->pszText)>;
  return static_cast<LRESULT>(in->pszText && in->cchTextMax > 0 ? std::char_traits<Unit>::length(in->pszText) : 0);
}

INT nextItem(const ListView& v, INT start, UINT flags) {
  for (INT i = std::max(0, start + 1); i < static_cast<INT>(v.items.size()); ++i) {
    const UINT s = v.items[static_cast<size_t>(i)].state;
    if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
    if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
    return i;
  }
  return -1;
}

void click(HWND list, LPARAM lParam, UINT code) {
  std::shared_ptr<ListView> v = modelOf(list);
  if (!v) return;
  LVHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1, 0};
  const INT item = hitTest(list, *v, info, true);
  if (code != NM_CLICK && item >= 0) {
    // A press selects the row under it (and only it) and gives it the focus.
    selectOnly(list, *v, item);
    invalidate(list);
  }
  if (code == NM_CLICK || code == NM_DBLCLK) notifyItem(list, code, item, info.iSubItem, info.pt);
}

void moveFocus(HWND list, INT delta) {
  std::shared_ptr<ListView> v = modelOf(list);
  if (!v || v->items.empty()) return;
  const INT focused = nextItem(*v, -1, LVNI_FOCUSED);
  const INT to = std::clamp(focused < 0 ? 0 : focused + delta, 0, static_cast<INT>(v->items.size()) - 1);
  selectOnly(list, *v, to);
  ensureVisible(list, *v, to);
  invalidate(list);
}

}  // namespace

LRESULT listViewProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto v = std::make_shared<ListView>();
    win::setControlRecord(list, v);
    v->header = CreateWindowExW(0, u"SysHeader32", u"", WS_CHILD, 0, 0, 0, 0, list,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr, nullptr);
    placeHeader(list, *v);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    win::setControlRecord(list, nullptr);
    return DefWindowProcW(list, message, wParam, lParam);
  }
  std::shared_ptr<ListView> model = modelOf(list);
  if (!model) return DefWindowProcW(list, message, wParam, lParam);
  ListView& v = *model;
  switch (message) {
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(v.background == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : v.background);
    case LVM_SETBKCOLOR: v.background = static_cast<COLORREF>(lParam); invalidate(list); return TRUE;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? v.small : wParam == LVSIL_STATE ? v.stateImages : v.normal);
    case LVM_SETIMAGELIST: {
      HIMAGELIST& slot = wParam == LVSIL_SMALL ? v.small : wParam == LVSIL_STATE ? v.stateImages : v.normal;
      invalidate(list);
      return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(v.items.size());
    case LVM_GETITEMA: return getItem(v, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_GETITEMW: return getItem(v, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMA: return setItem(list, v, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA: return insertItem(list, v, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: {
      const INT i = static_cast<INT>(wParam);
      if (i < 0 || i >= static_cast<INT>(v.items.size())) return FALSE;
      v.items.erase(v.items.begin() + i);
      v.top = std::clamp(v.top, 0, std::max(0, static_cast<INT>(v.items.size()) - 1));
      invalidate(list);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      v.items.clear();
      v.top = 0;
      invalidate(list);
      return TRUE;
    case LVM_GETNEXTITEM: return nextItem(v, static_cast<INT>(wParam), static_cast<UINT>(lParam));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      const INT i = static_cast<INT>(wParam);
      if (!r || i < 0 || i >= static_cast<INT>(v.items.size())) return FALSE;
      *r = itemRect(list, v, i, r->left);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      const INT i = static_cast<INT>(wParam);
      if (!r || i < 0 || i >= static_cast<INT>(v.items.size()) || r->top < 0 || r->top >= std::max<INT>(1, static_cast<INT>(v.columns.size())))
        return FALSE;
      *r = subItemRect(list, v, i, r->top, r->left);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      return hitTest(list, v, *info, message == LVM_SUBITEMHITTEST);
    }
    case LVM_ENSUREVISIBLE:
      ensureVisible(list, v, static_cast<INT>(wParam));
      invalidate(list);
      return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: invalidate(list); return TRUE;
    case LVM_INSERTCOLUMNA: {
      const auto* c = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!c) return -1;
      Column col;
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      if (c->mask & LVCF_TEXT) col.title = textOf(c->pszText);
      const INT at = std::clamp<INT>(static_cast<INT>(wParam), 0, static_cast<INT>(v.columns.size()));
      v.columns.insert(v.columns.begin() + at, std::move(col));
      for (Item& it : v.items)
        if (it.texts.size() < v.columns.size()) it.texts.resize(v.columns.size());
      invalidate(list);
      if (v.header) InvalidateRect(v.header, nullptr, TRUE);
      return at;
    }
    case LVM_DELETECOLUMN: {
      const INT i = static_cast<INT>(wParam);
      if (i < 0 || i >= static_cast<INT>(v.columns.size())) return FALSE;
      v.columns.erase(v.columns.begin() + i);
      invalidate(list);
      return TRUE;
    }
    case LVM_GETCOLUMNA: {
      auto* c = reinterpret_cast<LVCOLUMNA*>(lParam);
      const INT i = static_cast<INT>(wParam);
      if (!c || i < 0 || i >= static_cast<INT>(v.columns.size())) return FALSE;
      if (c->mask & LVCF_WIDTH) c->cx = v.columns[static_cast<size_t>(i)].width;
      if (c->mask & LVCF_TEXT) copyText(v.columns[static_cast<size_t>(i)].title, c->pszText, c->cchTextMax);
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      const auto* c = reinterpret_cast<const LVCOLUMNA*>(lParam);
      const INT i = static_cast<INT>(wParam);
      if (!c || i < 0 || i >= static_cast<INT>(v.columns.size())) return FALSE;
      if (c->mask & LVCF_WIDTH) v.columns[static_cast<size_t>(i)].width = c->cx;
      if (c->mask & LVCF_TEXT) v.columns[static_cast<size_t>(i)].title = textOf(c->pszText);
      invalidate(list);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      const INT i = static_cast<INT>(wParam);
      return i < 0 || i >= static_cast<INT>(v.columns.size()) ? 0 : v.columns[static_cast<size_t>(i)].width;
    }
    case LVM_SETCOLUMNWIDTH: {
      const INT i = static_cast<INT>(wParam);
      if (i < 0 || i >= static_cast<INT>(v.columns.size())) return FALSE;
      const INT asked = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
      v.columns[static_cast<size_t>(i)].width = asked;
      if (asked < 0) {
        // Fit the widest text of the column, and its title when asked.
        const LOGFONTW f = fontOf(list);
        LONG widest = asked == LVSCW_AUTOSIZE_USEHEADER ? textWidth(v.columns[static_cast<size_t>(i)].title, f) : 0;
        for (const Item& it : v.items)
          if (static_cast<size_t>(i) < it.texts.size()) widest = std::max(widest, textWidth(it.texts[static_cast<size_t>(i)], f));
        v.columns[static_cast<size_t>(i)].width = static_cast<INT>(widest + 2 * kLabelGap + (i == 0 && v.small ? kSmallImage + kLabelGap : 0));
      }
      invalidate(list);
      if (v.header) InvalidateRect(v.header, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(v.header);
    case LVM_GETTOPINDEX: return v.top;
    case LVM_GETCOUNTPERPAGE: return perPage(list);
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
      if (!in) return FALSE;
      setState(list, v, static_cast<INT>(wParam), in->state, in->stateMask);
      invalidate(list);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      const INT i = static_cast<INT>(wParam);
      return i < 0 || i >= static_cast<INT>(v.items.size()) ? 0 : static_cast<LRESULT>(v.items[static_cast<size_t>(i)].state & lParam);
    }
    case LVM_GETITEMTEXTA: return getItemText(v, static_cast<INT>(wParam), reinterpret_cast<LVITEMA*>(lParam));
    case LVM_GETITEMTEXTW: return getItemText(v, static_cast<INT>(wParam), reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTA: {
      auto* in = reinterpret_cast<LVITEMA*>(lParam);
      if (!in) return FALSE;
      LVITEMA copy = *in;
      copy.mask = LVIF_TEXT;
      copy.iItem = static_cast<INT>(wParam);
      return setItem(list, v, &copy);
    }
    case LVM_SETITEMCOUNT: return TRUE;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(v.items.begin(), v.items.end(), [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~0u;
      const DWORD old = v.extended;
      v.extended = (v.extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return v.extended;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (h && h->hwndFrom == v.header && (h->code == HDN_ITEMCLICKW || h->code == HDN_ITEMCLICKA)) {
        NMITEMACTIVATE column{};
        column.iItem = -1;
        column.iSubItem = reinterpret_cast<const NMHEADERA*>(lParam)->iItem;
        notify(list, LVN_COLUMNCLICK, column.hdr);
      }
      return 0;
    }
    case WM_SIZE:
    case WM_SETFONT:
      placeHeader(list, v);
      if (message == WM_SETFONT) DefWindowProcW(list, message, wParam, lParam);
      if (v.header && message == WM_SETFONT) SendMessageW(v.header, WM_SETFONT, wParam, lParam);
      invalidate(list);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(list);
      v.pressed = true;
      click(list, lParam, 0);
      return 0;
    case WM_LBUTTONUP:
      if (std::exchange(v.pressed, false)) click(list, lParam, NM_CLICK);
      return 0;
    case WM_LBUTTONDBLCLK:
      click(list, lParam, 0);
      click(list, lParam, NM_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP) moveFocus(list, -1);
      else if (wParam == VK_DOWN) moveFocus(list, 1);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: invalidate(list); return 0;
    case WM_PAINT: paintListView(list); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(list, message, wParam, lParam);
  }
}

namespace {

// The titles of the parent list view's columns; a click on one tells the list.
LRESULT headerProcedure(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND list = GetParent(header);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(header, &ps);
      const ControlState s = stateOf(header);
      Canvas c = canvasOf(dc, s.width, s.height, s.font);
      const std::shared_ptr<ListView> v = modelOf(list);
      if (c.valid && v) {
        fill(c, c.bounds, GetSysColor(COLOR_BTNFACE));
        LONG x = c.bounds.left;
        for (const Column& col : v->columns) {
          const RECT r{x, c.bounds.top, x + col.width, c.bounds.bottom};
          frame(c, r, GetSysColor(COLOR_BTNSHADOW));
          text(c, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, r.left + 4, r.top + kHeaderPadding / 2, col.title,
               GetSysColor(COLOR_BTNTEXT));
          x += col.width;
        }
      }
      EndPaint(header, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case HDM_GETITEMCOUNT: {
      const std::shared_ptr<ListView> v = modelOf(list);
      return v ? static_cast<LRESULT>(v->columns.size()) : 0;
    }
    case HDM_GETITEMRECT: {
      const std::shared_ptr<ListView> v = modelOf(list);
      auto* r = reinterpret_cast<RECT*>(lParam);
      const INT i = static_cast<INT>(wParam);
      if (!v || !r || i < 0 || i >= static_cast<INT>(v->columns.size())) return FALSE;
      RECT client{};
      GetClientRect(header, &client);
      *r = {columnLeft(*v, i), 0, columnLeft(*v, i + 1), client.bottom};
      return TRUE;
    }
    case WM_LBUTTONUP: {
      const std::shared_ptr<ListView> v = modelOf(list);
      if (!v || (stateOf(list).style & LVS_NOSORTHEADER)) return 0;
      const LONG x = GET_X_LPARAM(lParam);
      for (INT i = 0; i < static_cast<INT>(v->columns.size()); ++i) {
        if (x < columnLeft(*v, i) || x >= columnLeft(*v, i + 1)) continue;
        NMHEADERA n{};
        n.iItem = i;
        notify(header, HDN_ITEMCLICKW, n.hdr);
        break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: return 0;
    default: return DefWindowProcW(header, message, wParam, lParam);
  }
}

[[maybe_unused]] const bool listViewRegistered = (win::registerBuiltIn(u"SysListView32", &listViewProcedure, nullptr, win::kControlRecordBytes),
                                          win::registerBuiltIn(u"SysHeader32", &headerProcedure), true);

}  // namespace

}  // namespace qv::platform::controls
