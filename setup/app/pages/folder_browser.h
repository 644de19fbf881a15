// CFolderBrowser: the shell's folder browser with an edit field in which a
// path may be typed. A path is accepted only on a fixed drive with enough
// free space; a missing one is created after the user agrees.
#pragma once

#include <string>

#include "framework/wnd.h"
#include "platform/shell_browse.h"

inline constexpr int kBrowseEditId = 14148;
// The browse flags: file-system folders only, status text, and the flag
// the setup program always adds.
inline constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
inline constexpr UINT kBrowseAddedFlag = 0x1000;
inline constexpr int kBrowseAccepted = 1;
inline constexpr int kBrowseNotAccepted = 255;
// A missing folder is created only for paths of this many characters.
inline constexpr size_t kMinCreatablePath = 3;
inline constexpr size_t kMaxCreatablePath = 150;
// Longer typed paths would not fit the 260-byte path buffers.
inline constexpr size_t kMaxTypedPath = 259;

class CFolderBrowser;

// The shell's dialog, subclassed: the edit field's changes and OK.
class CFolderBrowserWnd : public CWnd {
 public:
  explicit CFolderBrowserWnd(CFolderBrowser& browser) : browser_(browser) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CFolderBrowser& browser_;
};

class CFolderBrowser {
 public:
  CFolderBrowser();
  CFolderBrowser(const CFolderBrowser&) = delete;
  CFolderBrowser& operator=(const CFolderBrowser&) = delete;

  // Texts from `section` (empty: "BROWSE_DIRECTORY"), the path from the
  // install state's destination, the caption from the program's name.
  bool Init(HWND owner, const char* section);
  // kBrowseAccepted when a path was accepted through OK, else kBrowseNotAccepted.
  int Browse();

  const std::string& GetPath() const { return path_; }
  UINT GetFlags() const { return info_.ulFlags; }

 private:
  friend class CFolderBrowserWnd;
  static INT callback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);
  void onInitialized(HWND dialog);
  void onSelectionChanged(LPCITEMIDLIST list);
  void onEditChanged();
  // The OK checks; true when the path is accepted.
  bool onOk();
  void refuse();

  std::string path_;
  std::string title_;
  std::string caption_;
  std::string notFoundMessage_;
  std::string cannotCreateMessage_;
  BYTE accepted_ = 0;
  char displayName_[MAX_PATH] = {};
  BROWSEINFOA info_{};
  CFolderBrowserWnd window_;
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
};
