// The shell's folder browser (SHBrowseForFolderA) and its item lists.
//
// The browser is a modal dialog of the dialog host (id kBrowseForFolderId):
// title static 14146, status static 14147, the tree 14145 ("SysTreeView32")
// over the machine's folders (every drive's root; under C: its folders down
// to kBrowseDepth levels, at most kBrowseFolders in all, by name), OK and
// Cancel. The browse flags are kept as given; every item is a file-system
// folder, so none of them narrows the choice.
//
// With BIF_BROWSEFORPRINTER the tree is the network neighbourhood instead:
// each computer ("\\SERVER") with its shared printers below it, named by
// their shares, as the machine's network file (kNetworkPrintersFile in the
// machine root, one UNC name "\\server\share" a line) lists them; only a
// printer can be chosen. Its item list gives the UNC name as its path and
// its share as the display name.
#pragma once

#include "platform/window.h"

struct SHITEMID {
  WORD cb;  // bytes of this item, cb itself included
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The callback: BFFM_INITIALIZED (lParam 0) once the dialog is ready,
// BFFM_SELCHANGED (lParam the newly selected item's list, valid during the
// call) after each change of the selection. Returns 0.
using BFFCALLBACK = INT (*)(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // kept; the tree always starts at the drives
  LPSTR pszDisplayName;    // MAX_PATH bytes: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  INT iImage;
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr UINT BIF_BROWSEFORPRINTER = 0x2000;

constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
// Messages to the browser's dialog.
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;  // lParam the text
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;        // lParam nonzero: enabled
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;   // wParam TRUE: lParam a path; FALSE: an item list

// Ids of the browser's dialog and its controls.
constexpr INT kBrowseTreeId = 14145;
constexpr INT kBrowseTitleId = 14146;
constexpr INT kBrowseStatusId = 14147;
namespace qv::platform::dialogs {
inline constexpr WORD kBrowseForFolderId = 0xFFFE;
inline constexpr int kBrowseDepth = 4;
inline constexpr size_t kBrowseFolders = 4096;
inline constexpr char kNetworkPrintersFile[] = "network_printers.txt";
}  // namespace qv::platform::dialogs

// The chosen folder's item list (free it with ILFree), or null when the
// dialog was cancelled, ended with nothing selected, or failed (last error
// ERROR_CANCELLED when nobody answered it). Selecting a path that is not in
// the tree selects its nearest folder that is.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// The folder's path into `path` (MAX_PATH bytes); FALSE and an empty text
// for a list that names no folder.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
// A list of a Windows path (null for one past MAX_PATH); ILFree frees it.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
void ILFree(LPITEMIDLIST list);
