// The init window (CInitDlg): a small skinned splash window with a progress
// bar, shown while start-up loads the items and creates the pages, and while
// a language change rebuilds them. The bar's step is set by a total and a
// count (WM_USER_PROGRESS wParam, lParam) and advanced by (0, 0).
#pragma once

#include <memory>

#include "framework/dialog.h"

class CSkinInfo;

class CInitDlg : public CDialog {
 public:
  explicit CInitDlg(CWnd* parent = nullptr);
  ~CInitDlg() override;

  using CDialog::Create;
  // False for an empty name or when the skin or the window cannot be made.
  BOOL Create(const char* section, CWnd* parent);
  BOOL OnInitDialog() override;
  int position() const;

  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnUserProgress(WPARAM wParam, LPARAM lParam);
  void OnSysCommand(UINT command, LPARAM lParam);
  void OnPaint();

 private:
  void CreateProgressBar();

  CWnd progress_;
  std::unique_ptr<CSkinInfo> skin_;
  int step_ = 1;
};
