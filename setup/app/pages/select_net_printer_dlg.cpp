#include "select_net_printer_dlg.h"

#include "engine/install_state.h"
#include "engine/my_network.h"
#include "engine/setup_globals.h"
#include "engine/wait_cursor.h"
#include "wizard.h"

BEGIN_MESSAGE_MAP(CSelectNetPrinterDlg, CSkinDlg)
  ON_BN_CLICKED(kNetUpdateId, &CSelectNetPrinterDlg::OnUpdate)
  ON_BN_CLICKED(kNetNextId, &CSelectNetPrinterDlg::OnNext)
  ON_NOTIFY(NM_CLICK, kNetListId, &CSelectNetPrinterDlg::OnListClick)
  ON_MESSAGE(WM_USER_SEARCH_END, &CSelectNetPrinterDlg::OnSearchEnd)
END_MESSAGE_MAP()

CSelectNetPrinterDlg::CSelectNetPrinterDlg(CWnd* parent) : CSkinDlg(kSelectNetPrinterDlgTemplate, parent) {
  rowEntries_.fill(-1);
}

CSelectNetPrinterDlg::~CSelectNetPrinterDlg() {
  search_.Join();
  if (searchWindow_ && searchWindow_->m_hWnd) searchWindow_->DestroyWindow();
  if (list_.m_hWnd) list_.UnsubclassWindow();
}

BOOL CSelectNetPrinterDlg::OnInitDialog() {
  if (!list_.m_hWnd) list_.SubclassDlgItem(kNetListId, this);
  return CSkinDlg::OnInitDialog();
}

BOOL CSelectNetPrinterDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_NEXT", GetDlgItem(kNetNextId), kControlPlain);
  SetControl("FIXED_CTL_LIST", &list_, kControlList);
  SetControl("FIXED_UPDATE", GetDlgItem(kNetUpdateId), kControlPlain);
  ReadColumnTitles(controlSection("FIXED_CTL_LIST"), titles_, 2);
  searchSection_ = controlSection("SEARCH_DLG");
  if (list_.m_hWnd) LayOutSearchColumns(list_, titles_, 2, firstLayout_);
  return TRUE;
}

int CSelectNetPrinterDlg::GetRowEntry(int row) const {
  return row >= 0 && row < kSearchMapRows ? rowEntries_[static_cast<size_t>(row)] : -1;
}

void CSelectNetPrinterDlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  if (!GetMyNetwork().IsMatchingFound()) startSearch();
}

void CSelectNetPrinterDlg::startSearch() {
  if (CWnd* next = GetDlgItem(kNetNextId)) next->EnableWindow(FALSE);
  search_.Start(*this, searchWindow_, searchSection_);
}

void CSelectNetPrinterDlg::OnUpdate() { startSearch(); }

LRESULT CSelectNetPrinterDlg::OnSearchEnd(WPARAM wParam, LPARAM) {
  search_.End(*this, searchWindow_.get());
  rowEntries_.fill(-1);
  if (wParam != 1) return 0;
  list_.DeleteAllItems();
  list_.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  list_.Init(this, kSearchMapRows, TRUE, TRUE, TRUE);
  selected_ = -1;
  const CMyNetwork& network = GetMyNetwork();
  int rows = 0;
  for (int i = 0; i < network.GetTotalCount() && rows < kSearchMapRows; ++i) {
    const NET_PRINTER_ENTRY* entry = network.GetEntry(i);
    if (!entry || !entry->matching) continue;
    if (!list_.AddItem(i, entry->name, entry->address, "", kRowUnchecked)) continue;
    rowEntries_[static_cast<size_t>(rows++)] = i;
  }
  return 0;
}

// The last checked row is the choice (its own entry: a sort by a column
// moves rows); unchecking every row takes it back.
void CSelectNetPrinterDlg::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  selected_ = -1;
  for (int row = 0; row < list_.GetItemCount() && row < kSearchMapRows; ++row) {
    const LIST_ROW* r = list_.GetRow(row);
    if (r && r->state == kRowChecked) selected_ = r->data;
  }
  if (CWnd* next = GetDlgItem(kNetNextId)) next->EnableWindow(selected_ >= 0);
}

void CSelectNetPrinterDlg::OnNext() {
  CWaitCursor wait;
  std::string port;
  if (GetMyNetwork().CreatePortForEntry(selected_, port)) GetInstallState().SetPort(port);
  PostPendingCommand(true);
}
