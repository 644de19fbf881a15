// The common property-sheet records through which the driver framework and
// a UI plug-in build option items and property pages. They hold pointers,
// so their fields keep the documented order and their sizes are our
// sizeof, which is what every size field holds.
#pragma once

#include <cstdint>

#include "platform/devmode.h"
#include "platform/modules.h"
#include "platform/types.h"
#include "platform/window.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using DLGPROC = intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

// Option item flags (OPTITEM.Flags).
constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr DWORD OPTIF_CALLBACK = 0x00000004;
constexpr DWORD OPTIF_CHANGED = 0x00000008;
constexpr DWORD OPTIF_CHANGEONCE = 0x00000010;
constexpr DWORD OPTIF_DISABLED = 0x00000020;
constexpr DWORD OPTIF_ECB_CHECKED = 0x00000040;
constexpr DWORD OPTIF_EXT_HIDE = 0x00000080;
constexpr DWORD OPTIF_EXT_DISABLED = 0x00000100;
constexpr DWORD OPTIF_SEL_AS_HICON = 0x00000200;
constexpr DWORD OPTIF_EXT_IS_EXTPUSH = 0x00000400;
constexpr DWORD OPTIF_NO_GROUPBOX_NAME = 0x00000800;
constexpr DWORD OPTIF_OVERLAY_WARNING_ICON = 0x00001000;
constexpr DWORD OPTIF_OVERLAY_STOP_ICON = 0x00002000;
constexpr DWORD OPTIF_OVERLAY_NO_ICON = 0x00004000;
constexpr DWORD OPTIF_INITIAL_TVITEM = 0x00008000;
constexpr DWORD OPTIF_HAS_POIEXT = 0x00010000;

// Option types (OPTTYPE.Type).
constexpr BYTE TVOT_2STATES = 0;
constexpr BYTE TVOT_3STATES = 1;
constexpr BYTE TVOT_UDARROW = 2;
constexpr BYTE TVOT_TRACKBAR = 3;
constexpr BYTE TVOT_SCROLLBAR = 4;
constexpr BYTE TVOT_LISTBOX = 5;
constexpr BYTE TVOT_COMBOBOX = 6;
constexpr BYTE TVOT_EDITBOX = 7;
constexpr BYTE TVOT_PUSHBUTTON = 8;
constexpr BYTE TVOT_CHKBOX = 9;

constexpr WORD EPF_PUSH_TYPE_DLGPROC = 0x0001;
constexpr WORD EPF_INCL_SETUP_TITLE = 0x0002;
constexpr WORD EPF_NO_DOT_DOT_DOT = 0x0004;
constexpr WORD EPF_ICONID_AS_HICON = 0x0008;
constexpr WORD EPF_OVERLAY_WARNING_ICON = 0x0010;
constexpr WORD EPF_OVERLAY_STOP_ICON = 0x0020;
constexpr WORD EPF_OVERLAY_NO_ICON = 0x0040;
constexpr WORD EPF_USE_HDLGTEMPLATE = 0x0080;

// Callback reasons (CPSUICBPARAM.Reason) and results.
constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
constexpr WORD CPSUICB_REASON_PUSHBUTTON = 1;
constexpr WORD CPSUICB_REASON_ECB_CHANGED = 2;
constexpr WORD CPSUICB_REASON_DLGPROC = 3;
constexpr WORD CPSUICB_REASON_UNDO_CHANGES = 4;
constexpr WORD CPSUICB_REASON_EXTPUSH = 5;
constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
constexpr WORD CPSUICB_REASON_OPTITEM_SETFOCUS = 7;
constexpr WORD CPSUICB_REASON_ITEMS_REVERTED = 8;
constexpr WORD CPSUICB_REASON_ABOUT = 9;
constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;

constexpr LONG CPSUICB_ACTION_NONE = 0;
constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
constexpr LONG CPSUICB_ACTION_REINIT_ITEMS = 2;
constexpr LONG CPSUICB_ACTION_NO_APPLY_EXIT = 3;
constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;

struct OPTITEM;
struct CPSUICBPARAM;
using POPTITEM = OPTITEM*;
using PCPSUICBPARAM = CPSUICBPARAM*;
using _CPSUICALLBACK = LONG (*)(PCPSUICBPARAM);

struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;

struct OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;

struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    _CPSUICALLBACK pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;

struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;

struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  void* pOIExt;
  ULONG_PTR dwReserved[3];
};

struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;
  ULONG_PTR Result;
};

// The framework's ids of its own document items (OPTITEM.DMPubID).
constexpr BYTE DMPUB_NONE = 0;  // a heading, or an item the framework does not know
constexpr BYTE DMPUB_DEFSOURCE = 4;
constexpr BYTE DMPUB_PRINTQUALITY = 5;
constexpr BYTE DMPUB_COLOR = 6;
constexpr BYTE DMPUB_ICMMETHOD = 10;
constexpr BYTE DMPUB_ICMINTENT = 11;
constexpr BYTE DMPUB_MEDIATYPE = 12;
constexpr BYTE DMPUB_QUALITY = 15;
constexpr BYTE DMPUB_USER = 100;

// Property sheet pages and the sheet's calls into a plug-in.
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  union {
    HANDLE hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;

// A page hears of its sheet through WM_NOTIFY with an NMHDR (window.h).
constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);


using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);
constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
using PSETRESULT_INFO = SETRESULT_INFO*;
