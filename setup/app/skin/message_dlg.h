// CMessageDlg: the setup program's own message box (template 133), an icon,
// a word-wrapped text and one or two buttons labelled from the string file.
#pragma once

#include <string>

#include "framework/dialog.h"

inline constexpr UINT kMessageDlgTemplate = 133;
inline constexpr int kMessageOkId = 1079;
inline constexpr int kMessageCancelId = 1080;
inline constexpr int kMessageIconId = 1006;

enum MessageButtons : INT { kButtonsOk = 0, kButtonsOkCancel = 1, kButtonsYesNo = 4, kButtonsResumeExit = 6 };

class CMessageDlg : public CDialog {
 public:
  explicit CMessageDlg(CWnd* parent);

  // False for an empty text. The style's bits 0xF0 choose the icon, 0x0F
  // the buttons, as a message box's do.
  bool SetMessage(const char* text, UINT style);
  // IDOK for the first button, IDCANCEL for the second.
  INT_PTR DoModal() override;

  INT GetButtonSet() const { return buttons_; }
  HICON GetIcon() const { return icon_; }
  const RECT& GetTextRect() const { return textRect_; }

  BOOL OnInitDialog() override;
  // Enter and Escape do nothing; only the buttons end the box.
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint();
  void OnSysCommand(UINT command, LPARAM lParam);
  LRESULT OnEnableButtons(WPARAM wParam, LPARAM lParam);
  void OnFirstButton();
  void OnSecondButton();

  DECLARE_MESSAGE_MAP()

 private:
  void arrange();
  void labelButtons();

  std::string caption_;
  std::string text_;
  HICON icon_ = nullptr;
  INT buttons_ = kButtonsOkCancel;
  BYTE closeBlocked_ = 0;
  RECT textRect_{};
};
