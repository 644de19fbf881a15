#include "set_ip_dlg.h"

#include <cstdio>
#include <cstdlib>

#include "engine/config_format.h"
#include "engine/install_state.h"
#include "engine/my_network.h"
#include "engine/my_printer.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/wait_cursor.h"
#include "framework/data_exchange.h"
#include "platform/commctrl.h"
#include "wizard.h"

namespace {

constexpr char kCommonMessages[] = "COMMON_MESSAGES";
constexpr char kIpPortPrefix[] = "IP_";
constexpr int kAddressParts = 4;

// A printer that reported no MAC address (all zero) cannot be given a new one.
bool hasMac(const NET_PRINTER_ENTRY& entry) {
  for (const char* c = entry.mac; *c; ++c)
    if (*c != '0') return true;
  return false;
}

}  // namespace

std::string PageMessage(const char* key, const std::string& own) {
  if (!own.empty()) return own;
  std::string text;
  if (GetConfigProfile().GetString(kCommonMessages, key, text) && !text.empty()) return text;
  return std::string("[") + kCommonMessages + "]\r\n" + key;
}

BEGIN_MESSAGE_MAP(CSetIpDlg, CSkinDlg)
  ON_BN_CLICKED(kSetIpUpdateId, &CSetIpDlg::OnUpdate)
  ON_BN_CLICKED(kSetIpConfigureId, &CSetIpDlg::OnSetConfigure)
  ON_BN_CLICKED(kSetIpNextId, &CSetIpDlg::OnNext)
  ON_NOTIFY(LVN_ITEMCHANGING, kSetIpListId, &CSetIpDlg::OnListChanging)
  ON_MESSAGE(WM_USER_SEARCH_END, &CSetIpDlg::OnSearchEnd)
END_MESSAGE_MAP()

CSetIpDlg::CSetIpDlg(CWnd* parent) : CSkinDlg(kSetIpDlgTemplate, parent) {}

CSetIpDlg::~CSetIpDlg() {
  search_.Join();
  if (searchWindow_ && searchWindow_->m_hWnd) searchWindow_->DestroyWindow();
  if (list_.m_hWnd) list_.UnsubclassWindow();
}

BOOL CSetIpDlg::OnInitDialog() {
  if (!list_.m_hWnd) list_.SubclassDlgItem(kSetIpListId, this);
  return CSkinDlg::OnInitDialog();
}

BOOL CSetIpDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_CTL_LIST", &list_, kControlList);
  SetControl("FIXED_UPDATE", GetDlgItem(kSetIpUpdateId), kControlPlain);
  SetControl("FIXED_EDIT_MACADDR", GetDlgItem(kSetIpMacId), kControlPlain);
  SetControl("FIXED_IPADDRESS", GetDlgItem(kSetIpAddressId), kControlPlain);
  SetControl("FIXED_SUBNET", GetDlgItem(kSetIpMaskId), kControlPlain);
  SetControl("FIXED_GATEWAY", GetDlgItem(kSetIpGatewayId), kControlPlain);
  SetControl("FIXED_BTN_SETIP", GetDlgItem(kSetIpConfigureId), kControlPlain);
  SetControl("FIXED_NEXT", GetDlgItem(kSetIpNextId), kControlPlain);
  ReadColumnTitles(controlSection("FIXED_CTL_LIST"), titles_, 3);
  searchSection_ = controlSection("SEARCH_DLG");
  if (list_.m_hWnd) LayOutSearchColumns(list_, titles_, 3, firstLayout_);
  confirm_ = PageMessage("FIXED_SETIP_CONFIRM_MSG", controlSection("FIXED_SETIP_CONFIRM_MSG"));
  success_ = PageMessage("FIXED_SETIP_SUCCESS_MSG", controlSection("FIXED_SETIP_SUCCESS_MSG"));
  fail_ = PageMessage("FIXED_SETIP_FAIL_MSG", controlSection("FIXED_SETIP_FAIL_MSG"));
  return TRUE;
}

void CSetIpDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Text(dx, kSetIpMacId, mac_);
}

void CSetIpDlg::enableNext(bool enable) {
  if (CWnd* next = GetDlgItem(kSetIpNextId)) next->EnableWindow(enable);
}

bool CSetIpDlg::isBlank(int id) const { return ::SendDlgItemMessageA(m_hWnd, id, IPM_ISBLANK, 0, 0) != 0; }

std::string CSetIpDlg::ReadAddress(int id) const {
  DWORD address = 0;
  ::SendDlgItemMessageA(m_hWnd, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  char dotted[16] = {};
  std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", FIRST_IPADDRESS(address), SECOND_IPADDRESS(address),
                THIRD_IPADDRESS(address), FOURTH_IPADDRESS(address));
  return dotted;
}

void CSetIpDlg::setAddress(int id, const std::string& dotted) {
  ::SendDlgItemMessageA(m_hWnd, id, IPM_CLEARADDRESS, 0, 0);
  int parts[kAddressParts] = {};
  size_t start = 0;
  for (int i = 0; i < kAddressParts; ++i) {
    if (start > dotted.size()) return;
    const size_t dot = dotted.find('.', start);
    if (i < kAddressParts - 1 && dot == std::string::npos) return;
    parts[i] = std::atoi(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
    start = dot == std::string::npos ? dotted.size() + 1 : dot + 1;
  }
  const auto byte = [](int v) { return static_cast<BYTE>(v); };
  ::SendDlgItemMessageA(m_hWnd, id, IPM_SETADDRESS, 0,
                        static_cast<LPARAM>(MAKEIPADDRESS(byte(parts[0]), byte(parts[1]), byte(parts[2]), byte(parts[3]))));
}

void CSetIpDlg::clearFields() {
  mac_.clear();
  SetDlgItemText(kSetIpMacId, "");
  for (int id : {kSetIpAddressId, kSetIpMaskId, kSetIpGatewayId}) ::SendDlgItemMessageA(m_hWnd, id, IPM_CLEARADDRESS, 0, 0);
  enableNext(false);
}

void CSetIpDlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  GetMyPrinter().ClearPortFlags();
  CInstallState& state = GetInstallState();
  state.SetNetwork(false);
  state.SetPort("");
  state.SetIP("");
  if (GetMyNetwork().GetNetworkCount() > 0) SendMessage(WM_USER_SEARCH_END, 1);
  else startSearch();
  chosenAddress_.clear();
  chosenPort_.clear();
  keptAddress_.clear();
  keptGateway_.clear();
  keptMask_.clear();
  selected_ = -1;
  clearFields();
}

void CSetIpDlg::startSearch() {
  enableNext(false);
  search_.Start(*this, searchWindow_, searchSection_);
}

void CSetIpDlg::OnUpdate() {
  startSearch();
  clearFields();
}

LRESULT CSetIpDlg::OnSearchEnd(WPARAM wParam, LPARAM) {
  search_.End(*this, searchWindow_.get());
  list_.DeleteAllItems();
  selected_ = -1;
  const CMyNetwork& network = GetMyNetwork();
  if (!network.GetEntries() || network.GetNetworkCount() == 0 || wParam != 1) return 0;
  list_.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  list_.Init(this, network.GetNetworkCount(), FALSE, FALSE, TRUE);
  for (int i = 0; i < network.GetNetworkCount(); ++i) {
    const NET_PRINTER_ENTRY* entry = network.GetEntry(i);
    if (!entry || !entry->network || !hasMac(*entry)) continue;
    list_.AddItem(i, entry->name, entry->address, entry->mac, kRowUnchecked);
  }
  return 0;
}

void CSetIpDlg::OnListChanging(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (!(change->uNewState & LVIS_SELECTED)) return;
  const LIST_ROW* row = list_.GetRow(change->iItem);
  const NET_PRINTER_ENTRY* entry = row ? GetMyNetwork().GetEntry(row->data) : nullptr;
  if (!entry) return;
  selected_ = change->iItem;
  mac_ = entry->mac;
  SetDlgItemText(kSetIpMacId, mac_.c_str());
  keptAddress_ = entry->address;
  keptGateway_ = entry->gateway;
  keptMask_ = entry->mask;
  setAddress(kSetIpAddressId, keptAddress_);
  setAddress(kSetIpGatewayId, keptGateway_);
  setAddress(kSetIpMaskId, keptMask_);
  enableNext(!isBlank(kSetIpAddressId) && !isBlank(kSetIpMaskId) && !isBlank(kSetIpGatewayId));
}

void CSetIpDlg::OnSetConfigure() {
  UpdateData(TRUE);
  const char* caption = GetProgramInfo().programName.c_str();
  // The success and fail texts name the address, like the network's other
  // configured messages; a blank address is named as nothing.
  if (mac_.empty() || isBlank(kSetIpAddressId) || isBlank(kSetIpMaskId) || isBlank(kSetIpGatewayId)) {
    const std::string typed = isBlank(kSetIpAddressId) ? std::string() : ReadAddress(kSetIpAddressId);
    SetupMessageBox(m_hWnd, FormatConfigured(fail_, {typed}).c_str(), caption, MB_ICONQUESTION | MB_OK);
    return;
  }
  const std::string address = ReadAddress(kSetIpAddressId);
  const std::string mask = ReadAddress(kSetIpMaskId);
  const std::string gateway = ReadAddress(kSetIpGatewayId);
  const std::string question = FormatConfigured(confirm_, {address, mask, gateway});
  if (SetupMessageBox(m_hWnd, question.c_str(), caption, MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
  CMyNetwork& network = GetMyNetwork();
  bool set = false;
  {
    CWaitCursor wait;
    set = network.SetIp(mac_.c_str(), address.c_str(), mask.c_str(), gateway.c_str());
  }
  if (!set) {
    SetupMessageBox(m_hWnd, FormatConfigured(fail_, {address}).c_str(), caption, MB_ICONWARNING | MB_OK);
    setAddress(kSetIpAddressId, keptAddress_);
    setAddress(kSetIpGatewayId, keptGateway_);
    setAddress(kSetIpMaskId, keptMask_);
    return;
  }
  SetupMessageBox(m_hWnd, FormatConfigured(success_, {address}).c_str(), caption, MB_ICONINFORMATION | MB_OK);
  // The search started below clears the network's matching-found flag first.
  chosenAddress_ = address;
  chosenPort_ = kIpPortPrefix + address;
  startSearch();
}

void CSetIpDlg::OnNext() {
  CWaitCursor wait;
  UpdateData(TRUE);
  chosenAddress_ = ReadAddress(kSetIpAddressId);
  chosenPort_ = kIpPortPrefix + chosenAddress_;
  if (!GetMyNetwork().SetTcpIpPort(chosenAddress_.c_str(), chosenPort_.c_str(), true)) return;
  CInstallState& state = GetInstallState();
  state.SetPort(chosenPort_);
  state.SetNetwork(true);
  GetMyPrinter().SetAllPrinterPort(chosenPort_.c_str(), true);
  state.SetIP(chosenAddress_);
  PostPendingCommand(true);
}
