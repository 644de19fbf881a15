#include "page_classes.h"

#include "add_tcpip_port_dlg.h"
#include "copy_file_dlg.h"
#include "custom_dlg.h"
#include "device_connect_dlg.h"
#include "finish_dlg.h"
#include "install1_dlg.h"
#include "install_dlg.h"
#include "normal_dlg.h"
#include "search_avi_dlg.h"
#include "select_net_printer1_dlg.h"
#include "select_net_printer_dlg.h"
#include "select_type_dlg.h"
#include "set_ip_dlg.h"
#include "set_printer1_dlg.h"
#include "set_printer_dlg.h"
#include "test_page_dlg.h"

CSkinDlg* NewNormalDlg(CWnd* parent) { return new CNormalDlg(parent); }
CSkinDlg* NewSelectTypeDlg(CWnd* parent) { return new CSelectTypeDlg(parent); }
CSkinDlg* NewTestPageDlg(CWnd* parent) { return new CTestPageDlg(parent); }
CSkinDlg* NewFinishDlg(CWnd* parent) { return new CFinishDlg(parent); }
CSkinDlg* NewCopyFileDlg(CWnd* parent) { return new CCopyFileDlg(parent); }
CSkinDlg* NewInstallDlg(CWnd* parent) { return new CInstallDlg(parent); }
CSkinDlg* NewInstall1Dlg(CWnd* parent) { return new CInstall1Dlg(parent); }
CSkinDlg* NewCustomDlg(CWnd* parent) { return new CCustomDlg(parent); }
CSkinDlg* NewSetPrinterDlg(CWnd* parent) { return new CSetPrinterDlg(parent); }
CSkinDlg* NewSetPrinter1Dlg(CWnd* parent) { return new CSetPrinter1Dlg(parent); }
CSkinDlg* NewDeviceConnectDlg(CWnd* parent) { return new CDeviceConnnectDlg(parent); }
CSkinDlg* NewSelectNetPrinterDlg(CWnd* parent) { return new CSelectNetPrinterDlg(parent); }
CSkinDlg* NewSearchAviDlg(CWnd* parent) { return new CSearchAviDlg(parent); }
CSkinDlg* NewSelectNetPrinter1Dlg(CWnd* parent) { return new CSelectNetPrinter1Dlg(parent); }
CSkinDlg* NewAddTcpipPortDlg(CWnd* parent) { return new CAddTcpipPortDlg(parent); }
CSkinDlg* NewSetIpDlg(CWnd* parent) { return new CSetIpDlg(parent); }
