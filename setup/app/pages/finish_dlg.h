// CFinishDlg: the last page (template 138). End opens the registration
// address and prints the test page when they are checked, then ends the
// program; the restart choice is offered but End does not act on it.
#pragma once

#include <string>

#include "test_print_dlg.h"

inline constexpr UINT kFinishDlgTemplate = 138;
inline constexpr int kFinishEndId = 1019;
inline constexpr int kFinishOnlineId = 1021;
inline constexpr int kFinishTestPrintId = 1052;
inline constexpr int kFinishRebootId = 1069;
inline constexpr int kFinishRestartNowId = 1070;
inline constexpr int kFinishRestartLaterId = 1071;

class CFinishDlg : public CTestPrintDlg {
 public:
  explicit CFinishDlg(CWnd* parent);

  BOOL InitControls() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnEnd();

  int IsOnlineChecked() const { return online_; }
  int IsTestPrintChecked() const { return testPrint_; }
  int IsRebootChecked() const { return reboot_; }
  int GetRestartChoice() const { return restart_; }
  const std::string& GetRegistrationAddress() const { return address_; }

  DECLARE_MESSAGE_MAP()

 private:
  int online_ = 0;
  int testPrint_ = 0;
  int reboot_ = 0;
  int restart_ = -1;
  std::string address_;
};
