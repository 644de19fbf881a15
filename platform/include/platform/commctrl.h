// The common controls and their names: the progress bar, the tooltip, the
// animation, the list view with its header and image lists, the tree view
// and the IP address control, and InitCommonControls*. user32's own
// windows and controls are in window.h.
#pragma once

#include "platform/gdi.h"
#include "platform/window.h"

// "msctls_progress32" (a bar filled from the left),
// "tooltips_class32" (a pop-up tip shown when its tool is hovered) and
// "SysAnimate32" (a clip of uncompressed frames played on the clock; it
// paints into the context WM_PAINT or WM_PRINTCLIENT gives in wParam).
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);
inline constexpr char PROGRESS_CLASSA[] = "msctls_progress32";
inline constexpr char TOOLTIPS_CLASSA[] = "tooltips_class32";
inline constexpr char ANIMATE_CLASSA[] = "SysAnimate32";
// ACM_OPEN: lParam the clip's path (null closes it); the control takes the
// clip's size unless ACS_CENTER. FALSE for a missing or unreadable clip.
// ACM_PLAY: wParam the passes (−1: without end, 0: show the first frame),
// lParam the first and last frame (0xFFFF: the clip's last).
constexpr UINT ACM_OPENA = WM_USER + 100;
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;
constexpr UINT PBM_SETRANGE = WM_USER + 1;  // lParam: low word min, high word max
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr DWORD PBS_SMOOTH = 0x01;
struct PBRANGE {
  INT iLow;
  INT iHigh;
};

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRANSPARENT = 0x0100;
struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_GETTEXTA = WM_USER + 11;
// Animation styles.
constexpr DWORD ACS_CENTER = 0x0001;
constexpr DWORD ACS_TRANSPARENT = 0x0002;
constexpr DWORD ACS_AUTOPLAY = 0x0004;
constexpr DWORD ACS_TIMER = 0x0008;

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
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;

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
// The W form: the texts as the list keeps them, with no code page between.
struct LVITEMW {
  UINT mask;
  INT iItem;
  INT iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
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

// The common controls' tree view ("SysTreeView32"): items under items, all
// shown expanded, one row each, indented by depth. A row is selected by a
// click, the arrow keys or TVM_SELECTITEM; each change of the selection
// sends the parent WM_NOTIFY with TVN_SELCHANGEDW.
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

// The IP address control ("SysIPAddress32"): four fields of 0 to 255, each
// of which may be blank.
//
// Its window text is the address as shown, "192.0.2.10", a blank field
// empty ("192..2."). A person's input (WM_CHAR: digits fill the current
// field and move on once it holds three or cannot take another; '.' or a
// blank moves to the next field; backspace takes the last digit back) and
// WM_SETTEXT (a dotted text, numbers above 255 held at 255) tell the parent
// through WM_COMMAND EN_CHANGE. The IPM_ messages change the fields
// silently, as a program's own writes.
inline constexpr char WC_IPADDRESSA[] = "SysIPAddress32";
constexpr DWORD ICC_INTERNET_CLASSES = 0x00000800;

// lParam: the address, the first field in the highest byte; every field set.
constexpr UINT IPM_SETADDRESS = WM_USER + 101;
// lParam: a DWORD that receives the address (blank fields as 0). Returns the
// number of fields that are not blank.
constexpr UINT IPM_GETADDRESS = WM_USER + 102;
// Every field blank.
constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
// Nonzero when every field is blank.
constexpr UINT IPM_ISBLANK = WM_USER + 105;

constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
  return (static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) | (static_cast<DWORD>(b3) << 8) | b4;
}
constexpr BYTE FIRST_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 24); }
constexpr BYTE SECOND_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 16); }
constexpr BYTE THIRD_IPADDRESS(DWORD a) { return static_cast<BYTE>(a >> 8); }
constexpr BYTE FOURTH_IPADDRESS(DWORD a) { return static_cast<BYTE>(a); }
