// CSetPrinter1Dlg: the printer name page (template 148). Next renames the
// printer just installed at once and makes it, or the default printer the
// program found at start, the system's default.
#pragma once

#include <string>

#include "skin/skin_dlg.h"

inline constexpr UINT kSetPrinter1DlgTemplate = 148;
inline constexpr int kPrinterNameEditId = 1073;
inline constexpr int kSetDefaultStaticId = 1002;
inline constexpr int kMakeDefaultYesId = 1071;
inline constexpr int kMakeDefaultNoId = 1072;
inline constexpr int kSetPrinter1NextId = 1004;
// The 9x family's limit on this page, everyone else's.
inline constexpr int kPageNameCharsFamily9x = 30;
inline constexpr int kPageNameChars = 220;

class CSetPrinter1Dlg : public CSkinDlg {
 public:
  explicit CSetPrinter1Dlg(CWnd* parent);
  ~CSetPrinter1Dlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);
  void OnNameChange();
  void OnNext();

  const std::string& GetCurrentName() const { return currentName_; }
  // 0: the new printer becomes the default; 1: the previous default stays.
  int GetChoice() const { return choice_; }

  DECLARE_MESSAGE_MAP()

 private:
  // Every local printer is one the run just installed (or there is none).
  static bool onlyNewPrinters();
  void setBrush(HBRUSH& brush, bool given, COLORREF colour);

  std::string currentName_;
  std::string nameWarning_;
  std::string takenWarning_;
  int choice_ = 0;
  bool fixing_ = false;
  HBRUSH staticBrush_ = nullptr;
  HBRUSH radioBrush_ = nullptr;
};
