#include "add_tcpip_port_dlg.h"

#include "framework/data_exchange.h"

BEGIN_MESSAGE_MAP(CAddTcpipPortDlg, CSkinDlg)
  ON_BN_CLICKED(kAddPortNextId, &CAddTcpipPortDlg::OnNext)
END_MESSAGE_MAP()

CAddTcpipPortDlg::CAddTcpipPortDlg(CWnd* parent) : CSkinDlg(kAddTcpipPortDlgTemplate, parent) {}

BOOL CAddTcpipPortDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_NEXT", GetDlgItem(kAddPortNextId), kControlPlain);
  SetControl("FIXED_EDIT_IP", GetDlgItem(kAddPortAddressId), kControlPlain);
  SetControl("FIXED_EDIT_PORTNAME", GetDlgItem(kAddPortNameId), kControlPlain);
  ::SendDlgItemMessageA(m_hWnd, kAddPortAddressId, EM_LIMITTEXT, kAddPortAddressChars, 0);
  ::SendDlgItemMessageA(m_hWnd, kAddPortNameId, EM_LIMITTEXT, kAddPortNameChars, 0);
  return TRUE;
}

void CAddTcpipPortDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Text(dx, kAddPortAddressId, address_);
  DDX_Text(dx, kAddPortNameId, portName_);
}

void CAddTcpipPortDlg::OnNext() {
  UpdateData(TRUE);
  PostPendingCommand(true);
}
