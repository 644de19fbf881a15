// CMyEdit: the control of EDIT. objects, a read-only multi-line edit that
// shows a text file (a licence) of the medium.
#pragma once

#include <string>

#include "framework/wnd.h"
#include "platform/gdi.h"

// A text file is read whole; a larger one is not shown.
inline constexpr uint64_t kMaxTextFileBytes = 16ull << 20;

class CMyEdit : public CWnd {
 public:
  ~CMyEdit() override;

  void SetTextFile(const char* name) { fileName_ = name ? name : ""; }
  const std::string& GetTextFile() const { return fileName_; }

  // Once the window exists: the file's text replaces the control's buffer
  // and the own font is given. False when the file cannot be read or is
  // empty: the caller then destroys the window, so the object shows none.
  bool LoadTextFile();

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

 private:
  // The file's text up to its first NUL; false when it cannot be read or is empty.
  bool readFile(std::string& text) const;

  std::string fileName_;
  HFONT font_ = nullptr;
};
