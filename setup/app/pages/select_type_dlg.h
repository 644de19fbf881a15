// CSelectTypeDlg: the choice page (template 145). Up to five radios; Next
// follows the Next command with the parameter of the chosen radio.
#pragma once

#include "skin/skin_dlg.h"

inline constexpr UINT kSelectTypeDlgTemplate = 145;
inline constexpr int kSelectTypeNextId = 1059;
inline constexpr int kFirstRadioId = 1054;
inline constexpr int kRadioCount = 5;

// The parameter the Next command goes to for a selection: radio n (1..4) its
// parameter n + 1, anything else the first.
const char* ChoiceParameter(const COMMAND_STRUCT& command, int selection);

class CSelectTypeDlg : public CSkinDlg {
 public:
  explicit CSelectTypeDlg(CWnd* parent);
  ~CSelectTypeDlg() override;

  BOOL InitControls() override;
  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);
  void OnNext();

  int GetSelection() const { return selection_; }

  DECLARE_MESSAGE_MAP()

 private:
  int selection_ = -1;
  COLORREF radioColors_[kRadioCount];
  bool radioColorGiven_[kRadioCount] = {};
  HBRUSH radioBrushes_[kRadioCount] = {};
};
