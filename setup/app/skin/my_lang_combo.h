// CMyLangCombo: the control of LANG. objects, a drop-down list of the
// setup's languages. Choosing one posts CT_CHANGE_LANG with its key, which
// switches the language and rebuilds the pages.
#pragma once

#include <string>
#include <vector>

#include "framework/wnd.h"
#include "platform/gdi.h"

// The entry table holds this many languages; later lines are ignored.
inline constexpr size_t kMaxLanguageEntries = 50;
// What an entry keeps of its language key.
inline constexpr size_t kLanguageKeyChars = 15;
// The open list shows at most this many lines.
inline constexpr int kLanguageListLines = 10;

class CMyLangCombo : public CWnd {
 public:
  ~CMyLangCombo() override;

  void SetDataSection(const char* section) { dataSection_ = section ? section : ""; }
  bool SetToolTip(const char* text);
  // The key text of an entry (empty past the table).
  std::string GetEntryKey(int index) const;
  int GetEntryCount() const { return static_cast<int>(keys_.size()); }

  // Once the window exists: the list of languages, the selection, the open
  // list's size and the own font.
  void Fill();

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSelEndOk();
  void OnSetFocusReflect();

  DECLARE_MESSAGE_MAP()

 private:
  void changeLanguage();

  std::string dataSection_;
  std::vector<std::string> keys_;
  HWND tooltip_ = nullptr;
  BYTE fired_ = 0;
  HFONT font_ = nullptr;
};
