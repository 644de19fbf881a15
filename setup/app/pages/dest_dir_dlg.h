// CDestDirDlg: the child dialog (template 147) of a DEST_DIR. object that
// shows the destination directory with a description, an icon and a browse
// button; a path accepted in the folder browser becomes the destination.
#pragma once

#include <string>

#include "framework/dialog.h"
#include "skin/my_button.h"

inline constexpr UINT kDestDirDlgTemplate = 147;
inline constexpr int kDestDescId = 1002;
inline constexpr int kDestPathId = 1066;
inline constexpr int kDestBrowseId = 1067;
inline constexpr int kDestIconId = 1068;

class CDestDirDlg : public CDialog {
 public:
  CDestDirDlg();

  // False without an owner or with an empty section.
  bool Init(CWnd* owner, const char* section);
  // The child window in the owner, from template 147.
  BOOL CreateChild();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnBrowse();
  LRESULT OnDlgEnd(WPARAM wParam, LPARAM lParam);

  const std::string& GetSection() const { return section_; }
  const std::string& GetPathText() const { return pathText_; }
  bool IsEnabled() const { return enabled_ != 0; }

  DECLARE_MESSAGE_MAP()

 private:
  void placeControl(int id, const char* rectKey, const char* textKey, bool usable);
  void refreshPath();

  CMyButton browse_;
  std::string pathText_;
  CWnd* owner_ = nullptr;
  std::string section_;
  BYTE enabled_ = 1;
};
