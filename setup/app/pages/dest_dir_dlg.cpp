#include "dest_dir_dlg.h"

#include "engine/install_state.h"
#include "engine/log.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "folder_browser.h"
#include "framework/data_exchange.h"
#include "wizard.h"

namespace {

constexpr const char* kDefaultBrowseSection = "BROWSE_DIRECTORY";

}  // namespace

BEGIN_MESSAGE_MAP(CDestDirDlg, CDialog)
  ON_BN_CLICKED(kDestBrowseId, &CDestDirDlg::OnBrowse)
  ON_MESSAGE(WM_USER_DLG_END, &CDestDirDlg::OnDlgEnd)
END_MESSAGE_MAP()

CDestDirDlg::CDestDirDlg() : CDialog(kDestDirDlgTemplate) {}

bool CDestDirDlg::Init(CWnd* owner, const char* section) {
  if (!owner || !section || !*section) return false;
  owner_ = owner;
  section_ = section;
  m_pParentWnd = owner;
  return true;
}

BOOL CDestDirDlg::CreateChild() {
  if (!owner_ || !owner_->m_hWnd) return FALSE;
  return Create(kDestDirDlgTemplate, owner_);
}

BOOL CDestDirDlg::OnInitDialog() {
  CSetupProfile& config = GetConfigProfile();
  DWORD enable = 1;
  if (config.GetDword(section_.c_str(), "ENABLE", &enable)) enabled_ = enable != 0;
  const bool usable = enabled_ && !GetInstallState().IsInstalled();
  browse_.SubclassDlgItem(kDestBrowseId, this);
  placeControl(kDestIconId, "ICON_RECT", nullptr, usable);
  placeControl(kDestDescId, "DESC_RECT", "DESC_NAME", usable);
  placeControl(kDestPathId, "PATH_RECT", nullptr, usable);
  placeControl(kDestBrowseId, "BROWSE_RECT", "BROWSE_NAME", usable);
  pathText_ = GetInstallState().GetDestination();

  CtlPoint position{};
  if (config.GetControl(section_.c_str(), "POSITION", &position)) {
    CtlSize size{};
    const bool sized = config.GetControl(section_.c_str(), "SIZE", &size);
    ::SetWindowPos(m_hWnd, nullptr, position.x, position.y, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | (sized ? 0 : SWP_NOSIZE));
  } else {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  if (!usable) ::EnableWindow(m_hWnd, FALSE);
  return CDialog::OnInitDialog();
}

void CDestDirDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kDestPathId, pathText_);
}

void CDestDirDlg::placeControl(int id, const char* rectKey, const char* textKey, bool usable) {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return;
  CSetupProfile& config = GetConfigProfile();
  CtlRect r{};
  if (!config.GetControl(section_.c_str(), rectKey, &r)) {
    ::ShowWindow(control, SW_HIDE);
    return;
  }
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ::ShowWindow(control, SW_SHOW);
  if (textKey) {
    std::string value;
    config.GetString(section_.c_str(), textKey, value);
    if (id == kDestBrowseId) browse_.SetText(value.c_str());
    else ::SetWindowTextA(control, value.c_str());
  }
  if (!usable) ::EnableWindow(control, FALSE);
}

void CDestDirDlg::refreshPath() {
  pathText_ = GetInstallState().GetDestination();
  UpdateData(FALSE);
}

void CDestDirDlg::OnBrowse() {
  std::string textSection = kDefaultBrowseSection;
  GetConfigProfile().GetString(section_.c_str(), "BROWSE_DLG", textSection);
  CFolderBrowser browser;
  browser.Init(owner_ ? owner_->m_hWnd : nullptr, textSection.c_str());
  if (browser.Browse() != kBrowseAccepted || browser.GetPath().empty()) return;
  if (!GetInstallState().SetDestination(browser.GetPath())) return;
  GetLog().Write("Change Destination directory ==> %s", GetInstallState().GetDestination().c_str());
  refreshPath();
}

LRESULT CDestDirDlg::OnDlgEnd(WPARAM wParam, LPARAM) {
  if (wParam != 1) return 0;
  GetInstallState().SetDestination("");
  refreshPath();
  return 0;
}
