// The backdrop window (CBackgroundDlg): an optional skinned window behind
// the wizard without a taskbar button. Once start-up is done it keeps itself
// directly behind the wizard frame whenever it is activated.
#pragma once

#include "skin/skin_dlg.h"

class CBackgroundDlg : public CSkinDlg {
 public:
  explicit CBackgroundDlg(CWnd* parent = nullptr);

  using CSkinDlg::Create;
  // False for an empty name or when the skin or the window cannot be made.
  BOOL Create(const char* section, CWnd* parent);
  BOOL OnInitDialog() override;
  void KeepBehindWizard() { keepBehind_ = 1; }
  bool keepsBehind() const { return keepBehind_ != 0; }

  DECLARE_MESSAGE_MAP()

 protected:
  void OnActivate(UINT state, CWnd* other, BOOL minimised);

 private:
  BYTE keepBehind_ = 0;
};
