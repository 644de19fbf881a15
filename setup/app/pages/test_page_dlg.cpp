#include "test_page_dlg.h"

#include "engine/cmd_operator.h"
#include "engine/install_state.h"
#include "engine/setup_profile.h"
#include "engine/wait_cursor.h"
#include "engine/wizard_windows.h"
#include "framework/data_exchange.h"

BEGIN_MESSAGE_MAP(CTestPageDlg, CTestPrintDlg)
  ON_BN_CLICKED(kTestPageNextId, &CTestPageDlg::OnNext)
END_MESSAGE_MAP()

CTestPageDlg::CTestPageDlg(CWnd* parent) : CTestPrintDlg(kTestPageDlgTemplate, parent) {}

BOOL CTestPageDlg::InitControls() {
  CTestPrintDlg::InitControls();
  CSetupProfile& config = GetConfigProfile();
  SetControl("FIXED_NEXT", GetDlgItem(kTestPageNextId), kControlPlain);
  SetControl("FIXED_CHECKBOX", GetDlgItem(kTestPageCheckId), kControlPlain);
  COLORREF colour = 0;
  SetControlBack(kTestPageCheckId, GetBackColor("FIXED_CHECKBOX", &colour) ? &colour : nullptr);
  DWORD initial = 0;
  if (const std::string box = controlSection("FIXED_CHECKBOX");
      !box.empty() && config.GetDword(box.c_str(), "CHECK_BOX_INIT", &initial) && initial)
    print_ = 1;
  SetControl("FIXED_RADIO_0", GetDlgItem(kTestPageYesId), kControlPlain);
  SetControl("FIXED_RADIO_1", GetDlgItem(kTestPageNoId), kControlPlain);
  const bool given = GetBackColor("FIXED_RADIO_0", &colour);
  for (int id : {kTestPageYesId, kTestPageNoId}) SetControlBack(id, given ? &colour : nullptr);
  if (const std::string radios = controlSection("FIXED_RADIO_0"); !radios.empty()) {
    initial = 0;
    choice_ = config.GetDword(radios.c_str(), "RADIO_INIT", &initial) && initial ? 1 : 0;
  }
  UpdateData(FALSE);
  connectMessage_ = PageValue("DEVICE_CONNECT_MSG");
  ReadTestPageType();
  return TRUE;
}

void CTestPageDlg::DoDataExchange(CDataExchange* dx) {
  CTestPrintDlg::DoDataExchange(dx);
  DDX_Check(dx, kTestPageCheckId, print_);
  DDX_Radio(dx, kTestPageYesId, choice_);
}

bool CTestPageDlg::Print() {
  while (!GetInstallState().IsDeviceConnected(false)) {
    CWizardWindows* windows = GetWizardWindows();
    if (!windows ||
        windows->MessageDlg(m_hWnd, connectMessage_.c_str(), GetCaption().c_str(), kConnectQuestionStyle) != 1)
      return false;
  }
  {
    CWaitCursor wait;
    SendCommand("CT_DIAGNOSIS");
  }
  PrintTestPage();
  return true;
}

void CTestPageDlg::OnNext() {
  if (!IsWindowVisible()) return;
  UpdateData(TRUE);
  PostPendingCommand((print_ || choice_ == 0) && Print());
}
