// CNormalDlg: a page that shows only what its skin configures (template 130).
#pragma once

#include "skin/skin_dlg.h"

inline constexpr UINT kNormalDlgTemplate = 130;

class CNormalDlg : public CSkinDlg {
 public:
  explicit CNormalDlg(CWnd* parent) : CSkinDlg(kNormalDlgTemplate, parent) {}
  // Result lists on the page show the checked items again.
  void Activate(const char* parameter) override;
};
