#include "finish_dlg.h"

#include "engine/cmd_operator.h"
#include "engine/setup_profile.h"
#include "framework/data_exchange.h"

BEGIN_MESSAGE_MAP(CFinishDlg, CTestPrintDlg)
  ON_BN_CLICKED(kFinishEndId, &CFinishDlg::OnEnd)
END_MESSAGE_MAP()

CFinishDlg::CFinishDlg(CWnd* parent) : CTestPrintDlg(kFinishDlgTemplate, parent) {}

BOOL CFinishDlg::InitControls() {
  CTestPrintDlg::InitControls();
  SetControl("FIXED_END", GetDlgItem(kFinishEndId), kControlPlain);
  struct Box {
    const char* key;
    int id;
    int* value;
  };
  const Box boxes[] = {{"FIXED_CHECKBOX", kFinishOnlineId, &online_},
                       {"FIXED_CHECKBOX_TESTPRINT", kFinishTestPrintId, &testPrint_},
                       {"FIXED_CHECKBOX_REBOOT", kFinishRebootId, &reboot_}};
  CSetupProfile& config = GetConfigProfile();
  for (const Box& box : boxes) {
    SetControl(box.key, GetDlgItem(box.id), kControlPlain);
    COLORREF colour = 0;
    SetControlBack(box.id, GetBackColor(box.key, &colour) ? &colour : nullptr);
    DWORD initial = 0;
    const std::string section = controlSection(box.key);
    if (!section.empty() && config.GetDword(section.c_str(), "CHECK_BOX_INIT", &initial) && initial) *box.value = 1;
  }
  SetControl("FIXED_RADIO_REBOOT", GetDlgItem(kFinishRestartNowId), kControlPlain);
  SetControl("FIXED_RADIO_NO_REBOOT", GetDlgItem(kFinishRestartLaterId), kControlPlain);
  COLORREF colour = 0;
  const bool given = GetBackColor("FIXED_RADIO_REBOOT", &colour);
  for (int id : {kFinishRestartNowId, kFinishRestartLaterId}) SetControlBack(id, given ? &colour : nullptr);
  const std::string radios = controlSection("FIXED_RADIO_REBOOT");
  DWORD initial = 0;
  if (!radios.empty() && config.GetDword(radios.c_str(), "RADIO_INIT", &initial)) restart_ = static_cast<int>(initial);
  UpdateData(FALSE);
  address_ = PageValue("ONLINE_REG_URL");
  ReadTestPageType();
  return TRUE;
}

void CFinishDlg::DoDataExchange(CDataExchange* dx) {
  CTestPrintDlg::DoDataExchange(dx);
  DDX_Check(dx, kFinishOnlineId, online_);
  DDX_Check(dx, kFinishTestPrintId, testPrint_);
  DDX_Check(dx, kFinishRebootId, reboot_);
  DDX_Radio(dx, kFinishRestartNowId, restart_);
}

void CFinishDlg::OnEnd() {
  if (!IsWindowVisible()) return;
  UpdateData(TRUE);
  if (online_ && !address_.empty()) SendCommand("CT_OPEN_URL", address_.c_str());
  if (testPrint_) PrintTestPage();
  PostCommand("CT_APP_TERMINATE");
}
