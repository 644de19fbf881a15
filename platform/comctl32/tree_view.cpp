// The "SysTreeView32" class: a tree shown fully expanded, one row an item.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kIndent = 16;
constexpr LONG kTextInset = 4;

// A tree view's item; the tree keeps them in display order, each after its
// parent and that parent's earlier children.
struct TreeNode {
  uintptr_t handle = 0;
  uintptr_t parent = 0;  // 0: a root item
  INT depth = 0;
  std::u16string text;
  LPARAM param = 0;
};

// The tree's record; selection is a row, topRow the first row shown.
struct Tree {
  std::mutex m;
  std::vector<TreeNode> nodes;
  uintptr_t nextHandle = 1;
  INT topRow = 0;
  INT selection = -1;
};

HTREEITEM itemOf(uintptr_t handle) { return reinterpret_cast<HTREEITEM>(handle); }
uintptr_t handleOf(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }

// The row of an item, -1 when the tree has none of that handle.
INT rowOf(const Tree& t, uintptr_t handle) {
  for (size_t i = 0; i < t.nodes.size(); ++i)
    if (t.nodes[i].handle == handle) return static_cast<INT>(i);
  return -1;
}

// One past the last row of the item's subtree.
size_t subtreeEnd(const Tree& t, size_t row) {
  size_t end = row + 1;
  while (end < t.nodes.size() && t.nodes[end].depth > t.nodes[row].depth) ++end;
  return end;
}

LONG treeRowHeight(HWND tree) {
  const HFONT font = stateOf(tree).font;
  LOGFONTW face{};
  {
    std::lock_guard l(gdi::lock());
    const gdi::GdiObject* f = gdi::object(font);
    face = f && f->kind == gdi::GdiObject::Kind::font ? f->font : gdi::guiFont();
  }
  return lineHeight(face) + 2;
}

INT visibleRows(HWND tree) {
  const ControlState s = stateOf(tree);
  return std::max<INT>(1, static_cast<INT>(s.height / std::max<LONG>(1, treeRowHeight(tree))));
}

void fillItem(const TreeNode* node, TVITEMW* item) {
  if (!node) return;
  item->hItem = itemOf(node->handle);
  item->lParam = node->param;
}

HTREEITEM insert(HWND tree, const TVINSERTSTRUCTW* insert) {
  if (!insert) return nullptr;
  return updateRecord<Tree>(tree, [&](Tree& t) -> HTREEITEM {
    TreeNode node;
    size_t at = t.nodes.size();
    if (insert->hParent && insert->hParent != TVI_ROOT) {
      const INT parent = rowOf(t, handleOf(insert->hParent));
      if (parent < 0) return nullptr;
      node.parent = handleOf(insert->hParent);
      node.depth = t.nodes[parent].depth + 1;
      at = subtreeEnd(t, static_cast<size_t>(parent));
    }
    if ((insert->item.mask & TVIF_TEXT) && insert->item.pszText) node.text = insert->item.pszText;
    if (insert->item.mask & TVIF_PARAM) node.param = insert->item.lParam;
    node.handle = t.nextHandle++;
    t.nodes.insert(t.nodes.begin() + static_cast<std::ptrdiff_t>(at), node);
    if (t.selection >= static_cast<INT>(at)) ++t.selection;
    return itemOf(node.handle);
  });
}

BOOL remove(HWND tree, HTREEITEM item) {
  return updateRecord<Tree>(tree, [&](Tree& t) -> BOOL {
    if (item == TVI_ROOT || !item) {
      t.nodes.clear();
      t.selection = -1;
      t.topRow = 0;
      return TRUE;
    }
    const INT row = rowOf(t, handleOf(item));
    if (row < 0) return FALSE;
    const size_t end = subtreeEnd(t, static_cast<size_t>(row));
    t.nodes.erase(t.nodes.begin() + row, t.nodes.begin() + static_cast<std::ptrdiff_t>(end));
    if (t.selection >= static_cast<INT>(end)) t.selection -= static_cast<INT>(end - static_cast<size_t>(row));
    else if (t.selection >= row) t.selection = -1;
    t.topRow = std::clamp(t.topRow, 0, std::max(0, static_cast<INT>(t.nodes.size()) - 1));
    return TRUE;
  });
}

HTREEITEM nextItem(HWND tree, WPARAM relation, HTREEITEM from) {
  return inspectRecord<Tree>(tree, [&](const Tree& t) -> HTREEITEM {
    const auto& n = t.nodes;
    switch (relation) {
      case TVGN_ROOT: return n.empty() ? nullptr : itemOf(n.front().handle);
      case TVGN_CARET: return t.selection >= 0 ? itemOf(n[static_cast<size_t>(t.selection)].handle) : nullptr;
      default: break;
    }
    const INT row = rowOf(t, handleOf(from));
    if (row < 0) return nullptr;
    const size_t r = static_cast<size_t>(row);
    switch (relation) {
      case TVGN_PARENT: return n[r].parent ? itemOf(n[r].parent) : nullptr;
      case TVGN_CHILD: return r + 1 < n.size() && n[r + 1].depth > n[r].depth ? itemOf(n[r + 1].handle) : nullptr;
      case TVGN_NEXT: {
        const size_t end = subtreeEnd(t, r);
        return end < n.size() && n[end].depth == n[r].depth ? itemOf(n[end].handle) : nullptr;
      }
      default: return nullptr;
    }
  });
}

BOOL getItem(HWND tree, TVITEMW* item) {
  if (!item) return FALSE;
  return inspectRecord<Tree>(tree, [&](const Tree& t) -> BOOL {
    const INT row = rowOf(t, handleOf(item->hItem));
    if (row < 0) return FALSE;
    const TreeNode& node = t.nodes[static_cast<size_t>(row)];
    if (item->mask & TVIF_PARAM) item->lParam = node.param;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
      const size_t n = std::min(node.text.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::copy_n(node.text.begin(), n, item->pszText);
      item->pszText[n] = u'\0';
    }
    return TRUE;
  });
}

void scrollTo(HWND tree, INT row) {
  const INT shown = visibleRows(tree);
  updateRecord<Tree>(tree, [&](Tree& t) {
    if (row < t.topRow) t.topRow = row;
    else if (row >= t.topRow + shown) t.topRow = row - shown + 1;
    return 0;
  });
}

// Moves the selection to `row` (-1: none) and tells the parent when it changed.
BOOL selectRow(HWND tree, INT row, UINT action) {
  NMTREEVIEWW change{};
  bool changed = false;
  const bool valid = updateRecord<Tree>(tree, [&](Tree& t) {
    if (row >= static_cast<INT>(t.nodes.size())) return false;
    if (row == t.selection) return true;
    change.itemOld.mask = change.itemNew.mask = TVIF_PARAM;
    if (t.selection >= 0) fillItem(&t.nodes[static_cast<size_t>(t.selection)], &change.itemOld);
    if (row >= 0) fillItem(&t.nodes[static_cast<size_t>(row)], &change.itemNew);
    t.selection = row;
    changed = true;
    return true;
  });
  if (!valid) return FALSE;
  if (row >= 0) scrollTo(tree, row);
  if (!changed) return TRUE;
  InvalidateRect(tree, nullptr, FALSE);
  const ControlState s = stateOf(tree);
  if (!s.parent) return TRUE;
  change.hdr = {tree, static_cast<UINT_PTR>(s.id), TVN_SELCHANGEDW};
  change.action = action;
  SendMessageW(s.parent, WM_NOTIFY, static_cast<WPARAM>(s.id), reinterpret_cast<LPARAM>(&change));
  return TRUE;
}

BOOL selectItem(HWND tree, HTREEITEM item) {
  if (!item) return selectRow(tree, -1, TVC_UNKNOWN);
  const INT row = inspectRecord<Tree>(tree, [&](const Tree& t) { return rowOf(t, handleOf(item)); });
  return row < 0 ? FALSE : selectRow(tree, row, TVC_UNKNOWN);
}

void paintTreeView(HWND tree) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tree, &ps);
  const ControlState s = stateOf(tree);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    fill(c, c.bounds, s.enabled ? GetSysColor(COLOR_WINDOW) : kFace);
    frame(c, c.bounds, kEdge);
    const LONG height = lineHeight(c.font) + 2;
    std::vector<TreeNode> rows;
    INT top = 0, selected = -1;
    inspectRecord<Tree>(tree, [&](const Tree& t) {
      rows = t.nodes;
      top = t.topRow;
      selected = t.selection;
      return 0;
    });
    LONG y = c.bounds.top + 1;
    for (INT i = top; i < static_cast<INT>(rows.size()) && y < c.bounds.bottom; ++i, y += height) {
      const TreeNode& node = rows[static_cast<size_t>(i)];
      const LONG x = c.bounds.left + kTextInset + node.depth * kIndent;
      COLORREF ink = s.enabled ? GetSysColor(COLOR_WINDOWTEXT) : kGreyText;
      if (i == selected) {
        fill(c, {x - 2, y, std::min(c.bounds.right - 1, x + textWidth(node.text, c.font) + 2), y + height},
             GetSysColor(COLOR_HIGHLIGHT));
        ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
      }
      text(c, {c.bounds.left + 1, y, c.bounds.right - 1, std::min(y + height, c.bounds.bottom - 1)}, x, y + 1,
           node.text, ink);
    }
  }
  EndPaint(tree, &ps);
}

}  // namespace

LRESULT treeViewProcedure(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Tree>(tree, message);
  switch (message) {
    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(insert(tree, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: {
      const BOOL done = remove(tree, reinterpret_cast<HTREEITEM>(lParam));
      InvalidateRect(tree, nullptr, FALSE);
      return done;
    }
    case TVM_GETCOUNT:
      return inspectRecord<Tree>(tree, [](const Tree& t) { return static_cast<LRESULT>(t.nodes.size()); });
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(nextItem(tree, wParam, reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: return wParam == TVGN_CARET ? selectItem(tree, reinterpret_cast<HTREEITEM>(lParam)) : FALSE;
    case TVM_GETITEMW: return getItem(tree, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_ENSUREVISIBLE: {
      const INT row = inspectRecord<Tree>(tree, [&](const Tree& t) { return rowOf(t, static_cast<uintptr_t>(lParam)); });
      if (row < 0) return FALSE;
      scrollTo(tree, row);
      InvalidateRect(tree, nullptr, FALSE);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(tree);
      const INT top = inspectRecord<Tree>(tree, [](const Tree& t) { return t.topRow; });
      const INT row = top + GET_Y_LPARAM(lParam) / std::max<LONG>(1, treeRowHeight(tree));
      const INT count = inspectRecord<Tree>(tree, [](const Tree& t) { return static_cast<INT>(t.nodes.size()); });
      if (row < count) selectRow(tree, row, TVC_BYMOUSE);
      return 0;
    }
    case WM_KEYDOWN: {
      const INT count = inspectRecord<Tree>(tree, [](const Tree& t) { return static_cast<INT>(t.nodes.size()); });
      const INT now = inspectRecord<Tree>(tree, [](const Tree& t) { return t.selection; });
      if (count == 0 || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      selectRow(tree, std::clamp(now + (wParam == VK_DOWN ? 1 : -1), 0, count - 1), TVC_BYKEYBOARD);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(tree, nullptr, FALSE); return 0;
    case WM_PAINT: paintTreeView(tree); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(tree, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool treeViewRegistered = (win::registerBuiltIn(u"SysTreeView32", &treeViewProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
