// The page classes this program knows, as the wizard frame's page factory
// makes them.
#pragma once

class CWnd;
class CSkinDlg;

CSkinDlg* NewNormalDlg(CWnd* parent);
CSkinDlg* NewSelectTypeDlg(CWnd* parent);
CSkinDlg* NewTestPageDlg(CWnd* parent);
CSkinDlg* NewCopyFileDlg(CWnd* parent);
CSkinDlg* NewInstallDlg(CWnd* parent);
CSkinDlg* NewInstall1Dlg(CWnd* parent);
CSkinDlg* NewFinishDlg(CWnd* parent);
CSkinDlg* NewCustomDlg(CWnd* parent);
CSkinDlg* NewSetPrinterDlg(CWnd* parent);
CSkinDlg* NewSetPrinter1Dlg(CWnd* parent);
CSkinDlg* NewDeviceConnectDlg(CWnd* parent);
CSkinDlg* NewSelectNetPrinterDlg(CWnd* parent);
CSkinDlg* NewSearchAviDlg(CWnd* parent);
CSkinDlg* NewSelectNetPrinter1Dlg(CWnd* parent);
CSkinDlg* NewAddTcpipPortDlg(CWnd* parent);
CSkinDlg* NewSetIpDlg(CWnd* parent);
