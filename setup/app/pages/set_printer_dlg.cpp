#include "set_printer_dlg.h"

#include <string>

#include "engine/item.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "platform/dialogs.h"
#include "skin/my_button.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kGridKey = "FIXED_CTL_LIST";
constexpr const char* kServerKey = "FIXED_INSTALL_SERVER";
constexpr int kColumns = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CSetPrinterDlg, CSkinDlg)
  ON_BN_CLICKED(kInstallServerId, &CSetPrinterDlg::OnInstallServer)
  ON_BN_CLICKED(kSetPrinterNextId, &CSetPrinterDlg::OnNext)
END_MESSAGE_MAP()

CSetPrinterDlg::CSetPrinterDlg(CWnd* parent) : CSkinDlg(kSetPrinterDlgTemplate, parent) {}

CSetPrinterDlg::~CSetPrinterDlg() {
  grid_.DestroyRowControls();
  if (grid_.m_hWnd) grid_.UnsubclassWindow();
}

BOOL CSetPrinterDlg::OnInitDialog() {
  if (!grid_.m_hWnd) grid_.SubclassDlgItem(kSetPrinterGridId, this);
  grid_.SetPageSkin(&skin_);
  CSkinDlg::OnInitDialog();
  layColumns();
  return TRUE;
}

// The titles go into the columns there are, or make them.
void CSetPrinterDlg::layColumns() {
  const std::string section = controlSection(kGridKey);
  std::string titles[kColumns];
  for (int i = 0; i < kColumns && !section.empty(); ++i)
    GetConfigProfile().GetString(section.c_str(), ("COLUMN_NAME_" + std::to_string(i)).c_str(), titles[i]);
  LVCOLUMNA first{};
  first.mask = LVCF_WIDTH;
  const bool made = grid_.SendMessage(LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&first)) != 0;
  grid_.SetColumns(titles[0].c_str(), titles[1].c_str(), titles[2].c_str(), titles[3].c_str(), made);
}

BOOL CSetPrinterDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_NEXT", GetDlgItem(kSetPrinterNextId), kControlPlain);
  SetControl(kGridKey, &grid_, kControlList);
  if (grid_.m_hWnd) layColumns();
  SetControl(kServerKey, GetDlgItem(kInstallServerId), kControlPlain);
  return TRUE;
}

void CSetPrinterDlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  fillGrid();
}

void CSetPrinterDlg::fillGrid() {
  records_.clear();
  grid_.DestroyRowControls();
  grid_.SendMessage(LVM_DELETEALLITEMS);
  layColumns();
  grid_.Init(GetOptions().rightAlign);
  std::string tip;
  GetConfigProfile().GetString(GetSectionName().c_str(), "STR_TOOLTIP_INSTALL_SERVER", tip);
  if (CWnd* server = GetDlgItem(kInstallServerId); server && !tip.empty()) SetSkinToolTip(*server, serverTip_, tip.c_str());
  CMyPrinter& printers = GetMyPrinter();
  bool anyShareName = false;
  for (int n = 0;; ++n) {
    PRINTER_DATA copy;
    printers.GetPrinterData(n, &copy);
    if (copy.printerName.empty()) break;
    anyShareName = anyShareName || !copy.shareName.empty();
    grid_.AddRow(copy);
    records_.push_back(std::move(copy));
  }
  if (CWnd* server = GetDlgItem(kInstallServerId)) {
    server->EnableWindow(!IsWindows9xFamily() && anyShareName);
    CheckDlgButton(kInstallServerId, BST_UNCHECKED);
  }
}

void CSetPrinterDlg::OnInstallServer() {
  if (IsDlgButtonChecked(kInstallServerId) == BST_CHECKED) grid_.CheckShareAll();
  else grid_.UncheckShareAll();
}

void CSetPrinterDlg::OnNext() {
  CMyPrinter& printers = GetMyPrinter();
  for (size_t i = 0; i < records_.size(); ++i) {
    PRINTER_DATA& record = records_[i];
    PRINTER_DATA row;
    if (!grid_.GetRow(static_cast<int>(i), record.printerName.c_str(), &row)) {
      const std::string warning = controlSection("STR_WARNING_SAME_PRINTER");
      SetupMessageBox(GetParent() ? GetParent()->m_hWnd : m_hWnd, warning.c_str(),
                      GetProgramInfo().programName.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    if (row.share && row.shareName.empty()) {
      row.shareName = record.shareName;
      if (row.shareName.empty()) row.share = 0;
    }
    record.defaultPrinter = row.defaultPrinter;
    record.share = row.share;
    if (!row.printerName.empty()) record.printerName = row.printerName;
    if (!row.port.empty() && text::toUpper(row.port) != text::toUpper(record.port)) {
      record.setPort = 1;
      record.port = row.port;
    }
    if (!row.shareName.empty()) {
      record.shareName = row.shareName;
      const ITEM_RECORD* item = record.share ? GetItems().GetItem(record.itemIndex) : nullptr;
      if (item) {
        const std::string key = GetInstallingKey() + "\\Items\\" + item->sectionName;
        CRegistry::SetValue(key.c_str(), "Share", DWORD{1}, HKEY_LOCAL_MACHINE);
      }
    }
    printers.SetPrinterData(&record);
  }
  PostPendingCommand(true);
}
