// The shell's folder browser over the machine's drives and folders.
//
// Item list of a folder (one item, then the terminator):
//   offset  size  field
//   0       2     cb = 3 + L + 1
//   2       1     kind 'F' (a file-system folder) or 'P' (a network printer)
//   3       L+1   the Windows path or the printer's UNC name, NUL-terminated
//   3+L+1   2     0: the end of the list
#include "platform/shell_browse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/files.h"
#include "platform/machine/ascii.h"
#include "platform/machine/dialog_resources.h"
#include "machine/wide_text.h"
#include "platform/commctrl.h"
#include "user32/dialog_run.h"

namespace fs = std::filesystem;

namespace qv::platform::shell {
namespace {

constexpr BYTE kFolderKind = 'F';
constexpr BYTE kPrinterKind = 'P';
constexpr size_t kHeaderBytes = sizeof(WORD) + 1;

struct Folder {
  std::string path;  // Windows path; a root keeps its "\"
  std::string name;  // what the tree shows
  int depth = 0;
  bool printer = false;  // a shared printer of the network; `path` its UNC name
};

struct Browse {
  BROWSEINFOA* info = nullptr;
  std::vector<Folder> folders;
  INT selected = -1;  // index into folders
};

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

void addSubfolders(std::vector<Folder>& out, const fs::path& host, const std::string& path, int depth) {
  if (depth > dialogs::kBrowseDepth || out.size() >= dialogs::kBrowseFolders) return;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ascii::toLower(a) < ascii::toLower(b); });
  const std::string prefix = path.back() == '\\' ? path : path + "\\";
  for (const std::string& name : names) {
    if (out.size() >= dialogs::kBrowseFolders) return;
    out.push_back({prefix + name, name, depth});
    addSubfolders(out, host / name, prefix + name, depth + 1);
  }
}

// Every drive's root in letter order; C: with its folders.
std::vector<Folder> machineFolders() {
  std::vector<Folder> out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (GetDriveTypeA(root.c_str()) <= DRIVE_NO_ROOT_DIR) continue;
    out.push_back({root, root, 0});
    if (letter != 'C') continue;
    if (auto host = toHostPath(root)) addSubfolders(out, *host, root, 1);
  }
  return out;
}

// "\\server\share" with neither part empty nor a further backslash.
bool splitUnc(const std::string& unc, std::string& server, std::string& share) {
  if (unc.size() < 5 || unc[0] != '\\' || unc[1] != '\\') return false;
  const size_t cut = unc.find('\\', 2);
  if (cut == std::string::npos || cut == 2 || cut + 1 >= unc.size()) return false;
  if (unc.find('\\', cut + 1) != std::string::npos) return false;
  server = unc.substr(2, cut - 2);
  share = unc.substr(cut + 1);
  return true;
}

// The network's computers in the order the file first names them, each
// with its printers; lines that are no UNC name are passed over.
std::vector<Folder> networkPrinters() {
  std::vector<std::pair<std::string, std::vector<std::string>>> servers;
  std::ifstream in(fs::path(machineRoot()) / dialogs::kNetworkPrintersFile);
  size_t printers = 0;
  for (std::string line; printers < dialogs::kBrowseFolders && std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::string server, share;
    if (line.size() >= MAX_PATH || !splitUnc(line, server, share)) continue;
    auto at = std::find_if(servers.begin(), servers.end(),
                           [&](const auto& s) { return ascii::equalsIgnoreCase(s.first, server); });
    if (at == servers.end()) at = servers.insert(servers.end(), {server, {}});
    at->second.push_back(share);
    ++printers;
  }
  std::vector<Folder> out;
  for (const auto& [server, shares] : servers) {
    const std::string computer = "\\\\" + server;
    out.push_back({computer, computer, 0, false});
    for (const std::string& share : shares) out.push_back({computer + "\\" + share, share, 1, true});
  }
  return out;
}

bool printerMode(const BROWSEINFOA& info) { return (info.ulFlags & BIF_BROWSEFORPRINTER) != 0; }

bool choosable(const Browse& b, INT index) {
  if (index < 0) return false;
  return !printerMode(*b.info) || b.folders[static_cast<size_t>(index)].printer;
}

LPITEMIDLIST itemList(const Folder& f);

// The folder of the path, else its nearest ancestor in the list; -1: none.
INT findFolder(const std::vector<Folder>& folders, std::string path) {
  path = withoutTrailingSlash(path);
  if (path.size() == 2 && path[1] == ':') path += '\\';
  for (;;) {
    for (size_t i = 0; i < folders.size(); ++i)
      if (ascii::equalsIgnoreCase(folders[i].path, path)) return static_cast<INT>(i);
    const size_t cut = path.find_last_of('\\');
    if (path.size() <= 3 || cut == std::string::npos) return -1;
    path = path.substr(0, cut < 3 ? 3 : cut);
  }
}

void fillTree(HWND tree, const std::vector<Folder>& folders) {
  std::vector<HTREEITEM> parents;
  for (size_t i = 0; i < folders.size(); ++i) {
    const Folder& f = folders[i];
    parents.resize(static_cast<size_t>(f.depth));
    const std::u16string name = ansi::widen(f.name);
    TVINSERTSTRUCTW insert{};
    insert.hParent = f.depth == 0 ? TVI_ROOT : parents.back();
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(name.c_str());
    insert.item.lParam = static_cast<LPARAM>(i);
    parents.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
  }
}

void selectFolder(HWND dialog, INT index) {
  HWND tree = GetDlgItem(dialog, kBrowseTreeId);
  for (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;) {
    TVITEMW look{};
    look.mask = TVIF_PARAM;
    look.hItem = item;
    if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&look)) && look.lParam == index) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
      return;
    }
    // Walk in display order: first child, else the next sibling of the item or of an ancestor.
    HTREEITEM next = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (HTREEITEM up = item; !next && up;) {
      next = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(up)));
      if (!next) up = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(up)));
    }
    item = next;
  }
}

void callBack(HWND dialog, const Browse& b, UINT message, LPARAM lParam) {
  if (b.info->lpfn) b.info->lpfn(dialog, message, lParam, b.info->lParam);
}

INT_PTR browseProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* b = reinterpret_cast<Browse*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      b = reinterpret_cast<Browse*>(lParam);
      fillTree(GetDlgItem(dialog, kBrowseTreeId), b->folders);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      callBack(dialog, *b, BFFM_INITIALIZED, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      if (!b || !change || change->hdr.code != TVN_SELCHANGEDW) return FALSE;
      b->selected = change->itemNew.hItem ? static_cast<INT>(change->itemNew.lParam) : -1;
      if (!b->info->lpfn) EnableWindow(GetDlgItem(dialog, IDOK), choosable(*b, b->selected));
      if (b->selected < 0) return TRUE;
      LPITEMIDLIST list = itemList(b->folders[static_cast<size_t>(b->selected)]);
      callBack(dialog, *b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
      ILFree(list);
      return TRUE;
    }
    case BFFM_SETSTATUSTEXTA: SetDlgItemTextA(dialog, kBrowseStatusId, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(dialog, IDOK), lParam != 0); return TRUE;
    case BFFM_SETSELECTIONA: {
      if (!b || !lParam) return FALSE;
      char path[MAX_PATH] = {};
      if (wParam) {
        std::strncpy(path, reinterpret_cast<LPCSTR>(lParam), MAX_PATH - 1);
      } else if (!SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) {
        return FALSE;
      }
      const INT index = findFolder(b->folders, path);
      if (index >= 0) selectFolder(dialog, index);
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

rc::DialogTemplate browseTemplate(const BROWSEINFOA& info) {
  rc::DialogTemplate t;
  t.id = dialogs::kBrowseForFolderId;
  t.caption = printerMode(info) ? u"Browse for Printer" : u"Browse for Folder";
  t.cx = 200;
  t.cy = 230;
  auto control = [&](INT id, rc::ControlKind kind, std::u16string text, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    rc::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.x = x, c.y = y, c.cx = cx, c.cy = cy;
    t.controls.push_back(c);
    return &t.controls.back();
  };
  control(kBrowseTitleId, rc::ControlKind::leftText, ansi::widen(info.lpszTitle ? info.lpszTitle : ""), 7, 4, 186, 16);
  control(kBrowseStatusId, rc::ControlKind::leftText, u"", 7, 22, 186, 9);
  rc::ControlTemplate* tree = control(kBrowseTreeId, rc::ControlKind::custom, u"", 7, 38, 186, 162);
  tree->className = u"SysTreeView32";
  tree->style = WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  control(IDOK, rc::ControlKind::defPushButton, u"OK", 88, 208, 50, 14);
  control(IDCANCEL, rc::ControlKind::pushButton, u"Cancel", 143, 208, 50, 14);
  return t;
}

LPITEMIDLIST makeList(BYTE kind, LPCSTR path) {
  if (!path) return nullptr;
  const size_t length = std::strlen(path);
  if (length >= MAX_PATH) return nullptr;
  const size_t item = kHeaderBytes + length + 1;
  auto* bytes = static_cast<BYTE*>(std::calloc(item + sizeof(WORD), 1));
  if (!bytes) return nullptr;
  const WORD cb = static_cast<WORD>(item);
  std::memcpy(bytes, &cb, sizeof cb);
  bytes[sizeof(WORD)] = kind;
  std::memcpy(bytes + kHeaderBytes, path, length);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

LPITEMIDLIST itemList(const Folder& f) { return makeList(f.printer ? kPrinterKind : kFolderKind, f.path.c_str()); }

}  // namespace
}  // namespace qv::platform::shell

LPITEMIDLIST ILCreateFromPathA(LPCSTR path) { return qv::platform::shell::makeList(qv::platform::shell::kFolderKind, path); }

void ILFree(LPITEMIDLIST list) { std::free(list); }

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  namespace sh = qv::platform::shell;
  if (!path) return FALSE;
  path[0] = '\0';
  if (!list) return FALSE;
  const auto* bytes = reinterpret_cast<const BYTE*>(list);
  WORD cb = 0;
  std::memcpy(&cb, bytes, sizeof cb);
  const BYTE kind = cb > sh::kHeaderBytes ? bytes[sizeof(WORD)] : 0;
  if (kind != sh::kFolderKind && kind != sh::kPrinterKind) return FALSE;
  const char* text = reinterpret_cast<const char*>(bytes + sh::kHeaderBytes);
  const size_t room = cb - sh::kHeaderBytes;
  const size_t length = strnlen(text, room);
  if (length == room || length >= MAX_PATH) return FALSE;
  std::memcpy(path, text, length + 1);
  return TRUE;
}

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
  namespace sh = qv::platform::shell;
  namespace dlg = qv::platform::dialogs;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  sh::Browse b;
  b.info = info;
  b.folders = sh::printerMode(*info) ? sh::networkPrinters() : sh::machineFolders();
  bool failed = false;
  const INT_PTR result = dlg::runTemplate(sh::browseTemplate(*info), nullptr, info->hwndOwner, sh::browseProcedure,
                                          reinterpret_cast<LPARAM>(&b), &failed, true);
  if (failed) SetLastError(ERROR_CANCELLED);
  if (failed || result != IDOK || !sh::choosable(b, b.selected)) return nullptr;
  const sh::Folder& chosen = b.folders[static_cast<size_t>(b.selected)];
  if (info->pszDisplayName) {
    std::strncpy(info->pszDisplayName, chosen.name.c_str(), MAX_PATH - 1);
    info->pszDisplayName[MAX_PATH - 1] = '\0';
  }
  return sh::itemList(chosen);
}
