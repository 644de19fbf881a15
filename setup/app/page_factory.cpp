// The page kinds by section prefix.
#include "page_factory.h"

#include <string>

#include "pages/page_classes.h"
#include "text_util.h"

namespace {

const PageKind kKinds[] = {
    {"NORMAL.", &NewNormalDlg},
    {"DEVICE_CONNECT.", &NewDeviceConnectDlg},
    {"CUSTOM.", &NewCustomDlg},
    {"COPYFILE.", &NewCopyFileDlg},
    {"INSTALL.", &NewInstallDlg},
    {"INSTALL1.", &NewInstall1Dlg},
    {"TEST_PAGE.", &NewTestPageDlg},
    {"FINISH.", &NewFinishDlg},
    {"SELECT_NET_PRINTER.", &NewSelectNetPrinterDlg},
    {"SEARCH_AVI.", &NewSearchAviDlg},
    {"SELECT_NET_PRINTER1.", &NewSelectNetPrinter1Dlg},
    {"ADD_TCPIP_PORT.", &NewAddTcpipPortDlg},
    {"SET_IP.", &NewSetIpDlg},
    {"SET_PRINTER.", &NewSetPrinterDlg},
    {"SET_PRINTER1.", &NewSetPrinter1Dlg},
    {"SELECT_TYPE.", &NewSelectTypeDlg},
};

}  // namespace

std::span<const PageKind> PageKinds() { return kKinds; }

const PageKind* FindPageKind(const char* section) {
  if (!section) return nullptr;
  const std::string name = qv::setup::text::toUpper(section);
  for (const PageKind& kind : kKinds)
    if (name.find(kind.prefix) != std::string::npos) return &kind;
  return nullptr;
}

CSkinDlg* CreateDialogBySection(const char* section, CWnd* parent) {
  const PageKind* kind = FindPageKind(section);
  return kind && kind->make ? kind->make(parent) : nullptr;
}
