#include "custom_dlg.h"

#include <cstring>

#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/registry_utils.h"
#include "engine/wait_cursor.h"
#include "framework/data_exchange.h"
#include "install_dlg.h"
#include "text_util.h"
#include "wizard.h"

namespace text = qv::setup::text;

namespace {

// The item-type mask: the low nibble chooses the items listed, then the
// forced first state and the kind of run.
constexpr DWORD kListMask = 0x0F;
constexpr DWORD kListInstalled = 1;
constexpr DWORD kListNotInstalled = 2;
constexpr DWORD kListAll = 3;
constexpr DWORD kForceUnchecked = 0x10;
constexpr DWORD kForceChecked = 0x20;
constexpr DWORD kTypeUninstall = 0x100;
constexpr DWORD kTypeReinstall = 0x200;
// The verification mode that only checks, leaving the item's commands as loaded.
constexpr int kVerifyOnly = 1;
// Room the list keeps beside its one column.
constexpr LONG kColumnMargin = 20;

int readSetupType() {
  DWORD type = kSetupInstall;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &type, HKEY_LOCAL_MACHINE) != 0) type = kSetupInstall;
  return static_cast<int>(type);
}

std::string descriptionFor(const ITEM_RECORD& r, int setupType) {
  const std::string* given = nullptr;
  if (setupType == kSetupInstall) given = &r.installDescription;
  else if (setupType == kSetupUninstall) given = &r.removeDescription;
  else if (setupType >= kSetupReinstall && setupType <= 5) given = &r.repairDescription;
  return given ? text::replaceAll(*given, "%s", r.displayName) : std::string();
}

}  // namespace

int ItemRowState(CItem& items, int index, DWORD mask) {
  ITEM_RECORD* r = items.GetItem(index);
  if (!r) return -1;
  CLog& log = GetLog();
  if (mask & kTypeUninstall) {
    if (!items.VerifyUninstallItem(*r, kVerifyOnly)) {
      log.Write("%s item is invalid to uninstall!!", r->displayName.c_str());
      return -1;
    }
  } else if (mask & kTypeReinstall) {
    if (!items.VerifyInstallItem(*r, kVerifyOnly) || !items.VerifyUninstallItem(*r, kVerifyOnly)) {
      log.Write("%s item is invalid to reinstall!!", r->displayName.c_str());
      return -1;
    }
  } else if (!items.VerifyInstallItem(*r, kVerifyOnly)) {
    log.Write("%s item is invalid to install!!", r->displayName.c_str());
    return -1;
  }
  int forced = -1;
  if (mask & kForceUnchecked) forced = kRowUnchecked;
  else if (mask & kForceChecked) forced = kRowChecked;
  const DWORD list = mask & kListMask;
  if (list == kListInstalled && !r->installed) return -1;
  if (list == kListNotInstalled && r->installed) return -1;
  if ((list == kListInstalled || list == kListNotInstalled || list == kListAll) && forced >= 0) return forced;
  switch (items.GetItemCheckType(index, true)) {
    case kCheckNo:
    case kCheckAll: return -1;
    case kCheckChecked: return kRowChecked;
    case kCheckGrayChecked: return kRowGreyed;
    default: return kRowUnchecked;
  }
}

BEGIN_MESSAGE_MAP(CCustomDlg, CSkinDlg)
  ON_BN_CLICKED(kCheckAllId, &CCustomDlg::OnCheckAll)
  ON_BN_CLICKED(kCustomNextId, &CCustomDlg::OnNext)
END_MESSAGE_MAP()

CCustomDlg::CCustomDlg(CWnd* parent) : CSkinDlg(kCustomDlgTemplate, parent) {}

CCustomDlg::~CCustomDlg() {
  if (list_.m_hWnd) list_.UnsubclassWindow();
}

BOOL CCustomDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("ITEM_LIST", &list_, kControlList);
  SetControl("FIXED_NEXT", GetDlgItem(kCustomNextId), kControlPlain);
  SetControl("FIXED_CHECKBOX_ALL", GetDlgItem(kCheckAllId), kControlPlain);
  SetControl("FIXED_CHANGE_PARAM", GetDlgItem(kChangeParamId), kControlPlain);
  warning_ = controlSection("STR_WARNING");
  confirm_ = controlSection("STR_CONFIRM");
  mask_ = GetItemTypeMask();
  return TRUE;
}

BOOL CCustomDlg::OnInitDialog() {
  if (!list_.m_hWnd) list_.SubclassDlgItem(kCustomListId, this);
  CSkinDlg::OnInitDialog();
  RECT client{};
  list_.GetClientRect(&client);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  column.cx = static_cast<INT>(client.right - client.left - kColumnMargin);
  list_.SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  return TRUE;
}

BOOL CCustomDlg::UpdateContents() {
  CItem& items = GetItems();
  list_.DeleteAllItems();
  list_.Init(this, items.GetItemCount(), TRUE, TRUE, TRUE);
  const int setupType = readSetupType();
  for (int i = 0; i < items.GetItemCount(); ++i) {
    const int state = ItemRowState(items, i, mask_);
    if (state < 0) continue;
    const ITEM_RECORD& r = *items.GetItem(i);
    const int row = list_.GetItemCount();
    if (!list_.AddItem(i, r.displayName.c_str(), "", "", static_cast<int16_t>(state))) continue;
    list_.SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(0xFFFF), 0));
    list_.SetItemDescription(row, descriptionFor(r, setupType).c_str());
    if (!r.tooltip.empty()) list_.SetItemToolTip(row, r.tooltip.c_str());
  }
  return TRUE;
}

void CCustomDlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  const std::string key = GetInstallingKey() + "\\Items";
  CRegistry::DeleteKey(key.c_str(), false, HKEY_LOCAL_MACHINE);
  GetItems().UncheckAllItems();
  nextPressed_ = false;
}

// The destination child restores the destination when the page is left
// without Next.
void CCustomDlg::Deactivate() { MessageToChildren(WM_USER_DLG_END, nextPressed_ ? 0 : 1, 0, FALSE); }

void CCustomDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Check(dx, kCheckAllId, checkAll_);
  DDX_Check(dx, kChangeParamId, changeParam_);
}

void CCustomDlg::OnCheckAll() {
  UpdateData(TRUE);
  list_.SetAllChecks(checkAll_ != 0);
}

void CCustomDlg::OnNext() {
  if (!IsWindowVisible()) return;
  CWaitCursor wait;
  const int setupType = readSetupType();
  CItem& items = GetItems();
  bool anyChosen = false, printerChosen = false;
  for (int row = 0; row < list_.GetRowCount(); ++row) {
    const LIST_ROW* r = list_.GetRow(row);
    ITEM_RECORD* item = r ? items.GetItem(r->data) : nullptr;
    if (!item) continue;
    if (r->state == kRowChecked || r->state == kRowGreyed) {
      anyChosen = true;
      item->checked = 1;
      if (item->checkType == kCheckUnchecked) item->checkType = kCheckChecked;
    } else if (r->state == kRowUnchecked) {
      if (item->checkType == kCheckAll && setupType == kSetupInstall) {
        item->checked = 1;
      } else {
        item->checked = 0;
        if (item->checkType == kCheckChecked) item->checkType = kCheckUnchecked;
      }
    }
    if (item->checked && item->isPrinter()) printerChosen = true;
  }
  const HWND owner = GetParent() ? GetParent()->m_hWnd : m_hWnd;
  const std::string& caption = GetProgramInfo().programName;
  const bool hasRows = list_.GetItemCount() > 0;
  if (!anyChosen && !warning_.empty() && hasRows) {
    SetupMessageBox(owner, warning_.c_str(), caption.c_str(), MB_OK);
    return;
  }
  if (!confirm_.empty() && hasRows && SetupMessageBox(owner, confirm_.c_str(), caption.c_str(), MB_YESNO) == IDNO) return;
  UpdateData(TRUE);
  GetInstallState().SetAlternativeParameters(changeParam_ != 0);
  items.WriteItemInfo();
  // The second parameter stands in the first place only while the command
  // is posted, so a later visit starts from the configured command.
  COMMAND_STRUCT& command = pending();
  const std::string first = command.szParam1;
  if (!printerChosen && command.szParam2[0]) text::copyTruncated(command.szParam1, kCommandFieldBytes, command.szParam2);
  PostPendingCommand(true);
  text::copyTruncated(command.szParam1, kCommandFieldBytes, first);
  nextPressed_ = true;
}
