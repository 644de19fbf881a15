#include "select_net_printer1_dlg.h"

#include <cstdio>
#include <initializer_list>

#include "engine/install_state.h"
#include "engine/my_network.h"
#include "engine/my_printer.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "engine/wait_cursor.h"
#include "framework/data_exchange.h"
#include "platform/commctrl.h"
#include "platform/shell_browse.h"
#include "text_util.h"
#include "wizard.h"

namespace text = qv::setup::text;

namespace {

// The system on which the shell gives no description of shared printers.
constexpr int kOsCodeNoUncBrowse = 18;
constexpr char kTcpIpPortPrefix[] = "IP_";
// A row that carries no search entry (the fallback row).
constexpr int32_t kNoEntry = -1;

int osVersionCode() {
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  return code;
}

struct ModeControl {
  int mode;
  int id;
};
const ModeControl kModeControls[] = {
    {kModeSearch, kPortSelectCaptionId},     {kModeSearch, kPortSelectDescriptionId},
    {kModeSearch, kPortListId},              {kModeSearch, kPortUpdateId},
    {kModeShared, kPortUncCaptionId},        {kModeShared, kPortUncDescriptionId},
    {kModeShared, kPortUncNameId},           {kModeShared, kPortBrowseId},
    {kModeAddress, kPortInsertCaptionId},    {kModeAddress, kPortInsertDescriptionId},
    {kModeAddress, kPortAddressId},          {kModeAddress, kPortAddressCaptionId},
    {kModeAddress, kPortNameId},             {kModeAddress, kPortNameCaptionId},
};

}  // namespace

BEGIN_MESSAGE_MAP(CSelectNetPrinter1Dlg, CSkinDlg)
  ON_BN_CLICKED(kPortTcpIpRadioId, &CSelectNetPrinter1Dlg::OnModeClicked)
  ON_BN_CLICKED(kPortUncRadioId, &CSelectNetPrinter1Dlg::OnModeClicked)
  ON_BN_CLICKED(kPortAddRadioId, &CSelectNetPrinter1Dlg::OnModeClicked)
  ON_CONTROL(EN_CHANGE, kPortUncNameId, &CSelectNetPrinter1Dlg::OnSharedNameChange)
  ON_CONTROL(EN_CHANGE, kPortAddressId, &CSelectNetPrinter1Dlg::OnAddressChange)
  ON_BN_CLICKED(kPortBrowseId, &CSelectNetPrinter1Dlg::OnBrowse)
  ON_BN_CLICKED(kPortSetIpId, &CSelectNetPrinter1Dlg::OnSetIp)
  ON_BN_CLICKED(kPortUpdateId, &CSelectNetPrinter1Dlg::OnUpdate)
  ON_BN_CLICKED(kPortNextId, &CSelectNetPrinter1Dlg::OnNext)
  ON_NOTIFY(LVN_ITEMCHANGING, kPortListId, &CSelectNetPrinter1Dlg::OnListChanging)
  ON_MESSAGE(WM_USER_SEARCH_END, &CSelectNetPrinter1Dlg::OnSearchEnd)
END_MESSAGE_MAP()

CSelectNetPrinter1Dlg::CSelectNetPrinter1Dlg(CWnd* parent) : CSkinDlg(kSelectNetPrinter1DlgTemplate, parent) {}

CSelectNetPrinter1Dlg::~CSelectNetPrinter1Dlg() {
  search_.Join();
  if (searchWindow_ && searchWindow_->m_hWnd) searchWindow_->DestroyWindow();
  if (list_.m_hWnd) list_.UnsubclassWindow();
}

BOOL CSelectNetPrinter1Dlg::OnInitDialog() {
  if (!list_.m_hWnd) list_.SubclassDlgItem(kPortListId, this);
  return CSkinDlg::OnInitDialog();
}

BOOL CSelectNetPrinter1Dlg::InitControls() {
  CSkinDlg::InitControls();
  const bool uncBrowse = osVersionCode() != kOsCodeNoUncBrowse;
  const struct {
    const char* key;
    int id;
  } placed[] = {
      {"FIXED_RADIO_TCPIP", kPortTcpIpRadioId},
      {"FIXED_RADIO_UNC", kPortUncRadioId},
      {"FIXED_RADIO_ADDPORT", kPortAddRadioId},
      {"FIXED_NEXT", kPortNextId},
      {"FIXED_UPDATE", kPortUpdateId},
      {"FIXED_BTN_SETIP", kPortSetIpId},
      {"FIXED_BTN_UNCBROWSE", kPortBrowseId},
      {"FIXED_STATIC_SELECTPORT", kPortSelectCaptionId},
      {"FIXED_STATIC_SELECTPORT_DESC", kPortSelectDescriptionId},
      {"FIXED_STATIC_UNC", kPortUncCaptionId},
      {"FIXED_STATIC_UNC_DESC", kPortUncDescriptionId},
      {"FIXED_EDIT_UNCNAME", kPortUncNameId},
      {"FIXED_STATIC_INSERT_IP", kPortInsertCaptionId},
      {"FIXED_STATIC_INSERT_IP_DESC", kPortInsertDescriptionId},
      {"FIXED_EDIT_IP", kPortAddressId},
      {"FIXED_STATIC_IP", kPortAddressCaptionId},
      {"FIXED_EDIT_PORTNAME", kPortNameId},
      {"FIXED_STATIC_PORTNAME", kPortNameCaptionId},
  };
  shown_.clear();
  for (const auto& p : placed) {
    CWnd* control = p.id == kPortListId ? &list_ : GetDlgItem(p.id);
    if (p.id == kPortUncDescriptionId && !uncBrowse) {
      if (control) control->ShowWindow(SW_HIDE);
      shown_[p.id] = false;
      continue;
    }
    shown_[p.id] = SetControl(p.key, control, kControlPlain) != FALSE;
  }
  shown_[kPortListId] = SetControl("FIXED_CTL_LIST", &list_, kControlList) != FALSE;
  if (CWnd* browse = GetDlgItem(kPortBrowseId); browse && !uncBrowse) browse->EnableWindow(FALSE);
  ReadColumnTitles(controlSection("FIXED_CTL_LIST"), titles_, 2);
  searchSection_ = controlSection("SEARCH_DLG");
  notFoundText_ = controlSection("FIXED_NOT_FOUND_PORT_MSG");
  if (notFoundText_.empty()) notFoundText_ = "FILE:";
  if (list_.m_hWnd) LayOutSearchColumns(list_, titles_, 2, firstLayout_);
  return TRUE;
}

void CSelectNetPrinter1Dlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Radio(dx, kPortTcpIpRadioId, mode_);
  DDX_Text(dx, kPortUncNameId, sharedName_);
  DDX_Text(dx, kPortNameId, portName_);
}

void CSelectNetPrinter1Dlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  if (parameter && text::toUpper(parameter).find("NO_LOCAL") != std::string::npos) noLocal_ = true;
  CMyPrinter& printers = GetMyPrinter();
  CInstallState& state = GetInstallState();
  printers.ClearPortFlags();
  state.SetNetwork(false);
  state.SetPort("");
  printers.SetAllPrinterPort(state.GetPort().c_str(), false);
  state.SetIP("");

  mode_ = kModeSearch;
  ::SendDlgItemMessageA(m_hWnd, kPortAddressId, IPM_CLEARADDRESS, 0, 0);
  sharedName_.clear();
  portName_.clear();
  typedAddress_.clear();
  selected_ = -1;
  noEntry_ = false;
  UpdateData(FALSE);
  showModeControls();
  enableNext(false);
  if (GetMyNetwork().IsMatchingFound()) SendMessage(WM_USER_SEARCH_END, 1);
  else startSearch();
}

void CSelectNetPrinter1Dlg::enableNext(bool enable) {
  if (CWnd* next = GetDlgItem(kPortNextId)) next->EnableWindow(enable);
}

void CSelectNetPrinter1Dlg::showModeControls() {
  for (const ModeControl& c : kModeControls)
    if (CWnd* w = c.id == kPortListId ? &list_ : GetDlgItem(c.id)) w->ShowWindow(SW_HIDE);
  for (const ModeControl& c : kModeControls) {
    if (c.mode != mode_ || !shown_[c.id]) continue;
    if (CWnd* w = c.id == kPortListId ? &list_ : GetDlgItem(c.id)) w->ShowWindow(SW_SHOW);
  }
}

void CSelectNetPrinter1Dlg::OnModeClicked() {
  UpdateData(TRUE);
  switch (mode_) {
    case kModeSearch: enableNext(selected_ >= 0); break;
    case kModeShared: enableNext(!sharedName_.empty()); break;
    case kModeAddress: enableNext(!portName_.empty()); break;
    default: enableNext(false); break;
  }
  showModeControls();
}

void CSelectNetPrinter1Dlg::OnSharedNameChange() {
  sharedName_ = GetDlgItemText(kPortUncNameId);
  enableNext(!sharedName_.empty());
}

void CSelectNetPrinter1Dlg::OnAddressChange() {
  DWORD address = 0;
  const LRESULT filled = ::SendDlgItemMessageA(m_hWnd, kPortAddressId, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  char dotted[16] = {};
  std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", FIRST_IPADDRESS(address), SECOND_IPADDRESS(address),
                THIRD_IPADDRESS(address), FOURTH_IPADDRESS(address));
  typedAddress_ = dotted;
  portName_ = GetDlgItemText(kPortNameId);
  if (portName_.empty() || portName_.rfind(kTcpIpPortPrefix, 0) == 0) {
    portName_ = kTcpIpPortPrefix + typedAddress_;
    SetDlgItemText(kPortNameId, portName_.c_str());
  }
  enableNext(filled == 4 && FIRST_IPADDRESS(address) != 0);
}

void CSelectNetPrinter1Dlg::OnBrowse() {
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.ulFlags = BIF_BROWSEFORPRINTER;
  LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
  if (!chosen) return;
  char path[MAX_PATH] = {};
  const std::string result = ::SHGetPathFromIDListA(chosen, path) ? path : name;
  ::ILFree(chosen);
  if (result.empty()) return;
  sharedName_ = result;
  SetDlgItemText(kPortUncNameId, sharedName_.c_str());
  enableNext(true);
}

void CSelectNetPrinter1Dlg::OnSetIp() { PostControlCommand("FIXED_BTN_SETIP"); }

void CSelectNetPrinter1Dlg::startSearch() {
  enableNext(false);
  search_.Start(*this, searchWindow_, searchSection_);
}

void CSelectNetPrinter1Dlg::OnUpdate() { startSearch(); }

void CSelectNetPrinter1Dlg::OnListChanging(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (!(change->uNewState & LVIS_SELECTED)) {
    selected_ = -1;
    noEntry_ = false;
    enableNext(false);
    return;
  }
  selected_ = change->iItem;
  const LIST_ROW* row = list_.GetRow(change->iItem);
  noEntry_ = !row || row->data == kNoEntry;
  enableNext(true);
}

LRESULT CSelectNetPrinter1Dlg::OnSearchEnd(WPARAM wParam, LPARAM) {
  search_.End(*this, searchWindow_.get());
  list_.DeleteAllItems();
  selected_ = -1;
  noEntry_ = false;
  const CMyNetwork& network = GetMyNetwork();
  CWnd* setIp = GetDlgItem(kPortSetIpId);
  const bool haveResult = wParam == 1 && network.GetEntries();
  bool localFound = false;
  if (haveResult) {
    list_.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    list_.Init(this, network.GetTotalCount() + 1, FALSE, TRUE, TRUE);
    for (int i = 0; i < network.GetTotalCount(); ++i) {
      const NET_PRINTER_ENTRY* entry = network.GetEntry(i);
      if (!entry || !entry->matching || (noLocal_ && !entry->network)) continue;
      if (!entry->network) {
        list_.AddItem(i, entry->name, entry->address, "", kRowUnchecked);
        localFound = true;
      } else if (IsIpAddressText(entry->address)) {
        list_.AddItem(i, entry->name, entry->address, "", kRowUnchecked);
      }
    }
  }
  if (!localFound && !noLocal_) {
    if (!haveResult) list_.Init(this, 1, FALSE, TRUE, TRUE);
    list_.AddItem(kNoEntry, GetProgramInfo().programName.c_str(), notFoundText_.c_str(), "", kRowUnchecked);
  }
  if (setIp) setIp->EnableWindow(network.GetNetworkCount() != 0);
  return 0;
}

bool CSelectNetPrinter1Dlg::portOfCheckedRow(std::string& port, bool& local) {
  const int checked = list_.GetCheckedIndex();
  const LIST_ROW* row = checked >= 0 ? list_.GetRow(checked) : nullptr;
  if (!row) return false;
  const NET_PRINTER_ENTRY* entry = row->data == kNoEntry ? nullptr : GetMyNetwork().GetEntry(row->data);
  if (!entry) {
    PostPendingCommand(false);
    return false;
  }
  CMyNetwork& network = GetMyNetwork();
  if (!entry->network) {
    port = entry->address;
    local = true;
    network.DeleteNetPorts();
    return true;
  }
  port = kTcpIpPortPrefix + std::string(entry->address);
  if (!network.CreateTcpIpPort(port.c_str(), entry->address, entry->mac)) return false;
  GetInstallState().SetIP(entry->address);
  return true;
}

void CSelectNetPrinter1Dlg::OnNext() {
  CWaitCursor wait;
  UpdateData(TRUE);
  CMyNetwork& network = GetMyNetwork();
  CInstallState& state = GetInstallState();
  std::string port;
  bool local = false;
  switch (mode_) {
    case kModeSearch:
      if (noEntry_) {
        PostPendingCommand(false);
        return;
      }
      if (!portOfCheckedRow(port, local)) return;
      break;
    case kModeShared:
      if (!network.ConnectSharedPrinter(sharedName_.c_str()) || !network.CheckSharedPrinter(sharedName_.c_str())) return;
      port = sharedName_;
      network.DeleteNetPorts();
      break;
    case kModeAddress:
      if (!network.SetTcpIpPort(typedAddress_.c_str(), portName_.c_str(), false)) return;
      port = portName_;
      state.SetIP(typedAddress_);
      break;
    default: return;
  }
  state.SetPort(port);
  state.SetNetwork(true);
  GetMyPrinter().SetAllPrinterPort(port.c_str(), true);
  PostPendingCommand(!local);
}
