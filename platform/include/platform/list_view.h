// The list view ("SysListView32") in report view, its header
// ("SysHeader32"), image lists, custom draw and the notifications that go
// with them.
//
// Report view: rows of one height under the header, one column per
// LVM_INSERTCOLUMN; an item's texts are its sub-items (0 the label). Rows
// from the top index fill the client area below the header; the items per
// page are the whole rows that fit. The first column holds the small image
// (when an image list is set) and the label beside it.
//
// Painting asks the parent first (NM_CUSTOMDRAW with NMLVCUSTOMDRAW): at
// CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW asks for CDDS_ITEMPREPAINT per visible
// item; there CDRF_NOTIFYSUBITEMDRAW asks for one CDDS_ITEMPREPAINT |
// CDDS_SUBITEM per column, and CDRF_SKIPDEFAULT leaves the item (or
// sub-item) to the parent. A click selects and focuses the row under the
// mouse and sends NM_CLICK (on release); a double click sends NM_DBLCLK;
// both as NMITEMACTIVATE. Before a row's state changes (a press, an arrow
// key, LVM_SETITEMSTATE or LVM_SETITEMA) the parent gets LVN_ITEMCHANGING
// with NMLISTVIEW, and a nonzero answer keeps the row as it was; after the
// change LVN_ITEMCHANGED. The header sends HDN_ITEMCLICKW to the list view
// when a column's title is clicked, and the list view LVN_COLUMNCLICK to
// its parent.
//
// A tooltip tool whose text is LPSTR_TEXTCALLBACK asks the tool's window
// for it when it shows (WM_NOTIFY TTN_NEEDTEXTA, NMTTDISPINFOA).
#pragma once

#include "platform/gdi.h"
#include "platform/window.h"

inline constexpr char WC_LISTVIEWA[] = "SysListView32";
inline constexpr char WC_HEADERA[] = "SysHeader32";
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;

// Image lists: pictures of one size, each with a mask (drawn where set).
struct QvImageList;
using HIMAGELIST = QvImageList*;
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
// Null for sizes outside 1..256.
HIMAGELIST ImageList_Create(INT cx, INT cy, UINT flags, INT initial, INT grow);
BOOL ImageList_Destroy(HIMAGELIST list);
INT ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, INT* cx, INT* cy);
// Adds the bitmap cut into images of the list's width (a part narrower than
// one image is dropped); `mask` (a 1-bit bitmap, may be null) marks the
// transparent pixels white. The index of the first image, −1 on failure.
INT ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same, with every pixel of `maskColour` transparent.
INT ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
BOOL ImageList_Remove(HIMAGELIST list, INT index);  // −1: all
// Draws image `index` with its top left at (x, y); ILD_TRANSPARENT (or a
// list with masks) leaves the masked pixels.
BOOL ImageList_Draw(HIMAGELIST list, INT index, HDC dc, INT x, INT y, UINT style);

// Notifications (WM_NOTIFY codes).
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
constexpr UINT HDN_ITEMCLICKA = static_cast<UINT>(-302);
constexpr UINT HDN_ITEMCLICKW = static_cast<UINT>(-322);
constexpr UINT TTN_NEEDTEXTA = static_cast<UINT>(-520);
constexpr UINT TTN_NEEDTEXTW = static_cast<UINT>(-530);
inline LPSTR const LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1));

struct NMITEMACTIVATE {
  NMHDR hdr;
  INT iItem;
  INT iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
struct NMLISTVIEW {
  NMHDR hdr;
  INT iItem;
  INT iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;  // LVIF_STATE
  POINT ptAction;
  LPARAM lParam;  // the row's own value
};
struct NMHEADERA {
  NMHDR hdr;
  INT iItem;
  INT iButton;
  void* pitem;
};
using NMHEADERW = NMHEADERA;
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};

// Custom draw.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_FOCUS = 0x0010;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  UINT_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  INT iSubItem;
};

// List view styles and messages.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;

constexpr INT LVSIL_NORMAL = 0;
constexpr INT LVSIL_SMALL = 1;
constexpr INT LVSIL_STATE = 2;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
struct LVITEMA {
  UINT mask;
  INT iItem;
  INT iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  INT cchTextMax;
  INT iImage;
  LPARAM lParam;
  INT iIndent;
};

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr INT LVCFMT_LEFT = 0;
constexpr INT LVCFMT_RIGHT = 1;
constexpr INT LVCFMT_CENTER = 2;
// LVM_SETCOLUMNWIDTH's special widths: the widest text, or that and the title.
constexpr INT LVSCW_AUTOSIZE = -1;
constexpr INT LVSCW_AUTOSIZE_USEHEADER = -2;
struct LVCOLUMNA {
  UINT mask;
  INT fmt;
  INT cx;
  LPSTR pszText;
  INT cchTextMax;
  INT iSubItem;
};

constexpr INT LVIR_BOUNDS = 0;
constexpr INT LVIR_ICON = 1;
constexpr INT LVIR_LABEL = 2;
constexpr INT LVIR_SELECTBOUNDS = 3;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  INT iItem;
  INT iSubItem;
};

// Header messages.
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
