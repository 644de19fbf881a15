// The common controls' tree view ("SysTreeView32"): items under items, all
// shown expanded, one row each, indented by depth. A row is selected by a
// click, the arrow keys or TVM_SELECTITEM; each change of the selection
// sends the parent WM_NOTIFY with TVN_SELCHANGEDW.
#pragma once

#include "platform/window.h"

struct QvTreeItem;
using HTREEITEM = QvTreeItem*;

inline constexpr char WC_TREEVIEWA[] = "SysTreeView32";

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFE));

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_PARAM = 0x0004;

struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  INT cchTextMax;
  INT iImage;
  INT iSelectedImage;
  INT cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;  // only TVI_LAST (and TVI_FIRST, kept as TVI_LAST) are honoured
  TVITEMW item;
};

struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;  // TVC_*
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;     // lParam item, TVI_ROOT: all
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;   // wParam TVGN_*, lParam item
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;    // wParam TVGN_CARET, lParam item (null: none)
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;   // lParam TVINSERTSTRUCTW; the new item or null
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;      // lParam TVITEMW with hItem and mask

constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_CARET = 0x0009;

constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
