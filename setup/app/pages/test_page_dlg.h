// CTestPageDlg: the page asking for a test page (template 137). Next prints
// when asked to, once the printer is connected, then goes on with the Next
// command, or with its failure alternative when nothing was printed.
#pragma once

#include <string>

#include "test_print_dlg.h"

inline constexpr UINT kTestPageDlgTemplate = 137;
inline constexpr int kTestPageNextId = 1004;
inline constexpr int kTestPageCheckId = 1017;
inline constexpr int kTestPageYesId = 1071;
inline constexpr int kTestPageNoId = 1072;

// The connection question: a warning with OK and Cancel.
inline constexpr UINT kConnectQuestionStyle = 0x31;

class CTestPageDlg : public CTestPrintDlg {
 public:
  explicit CTestPageDlg(CWnd* parent);

  BOOL InitControls() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnNext();

  int IsPrintChecked() const { return print_; }
  int GetChoice() const { return choice_; }
  const std::string& GetConnectMessage() const { return connectMessage_; }

  DECLARE_MESSAGE_MAP()

 private:
  // Diagnosis and test page once the printer is connected; false when the
  // user gives up.
  bool Print();

  int print_ = 0;
  int choice_ = -1;
  std::string connectMessage_;
};
