#include "install1_dlg.h"

#include "engine/config_format.h"
#include "engine/item.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/wizard_windows.h"
#include "framework/win_app.h"
#include "installer_app.h"
#include "platform/sync.h"

BEGIN_MESSAGE_MAP(CInstall1Dlg, CSkinDlg)
  ON_MESSAGE(WM_USER_INSTALL_PROGRESS, &CInstall1Dlg::OnInstallProgress)
  ON_MESSAGE(WM_USER_END_SYSTEM_UPDATE, &CInstall1Dlg::OnEndSystemUpdate)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CInstall1Dlg::CInstall1Dlg(CWnd* parent) : CSkinDlg(kInstall1DlgTemplate, parent) {}

CInstall1Dlg::~CInstall1Dlg() { stopTimers(); }

BOOL CInstall1Dlg::OnInitDialog() {
  bar_.SubclassDlgItem(kInstall1ProgressId, this);
  state_.SubclassDlgItem(kInstall1StateId, this);
  list_.SubclassDlgItem(kInstall1ListId, this);
  const BOOL result = CSkinDlg::OnInitDialog();
  if (list_.m_hWnd) list_.Init(GetOptions().rightAlign);
  return result;
}

BOOL CInstall1Dlg::InitControls() {
  CSkinDlg::InitControls();
  if (state_.m_hWnd) SetControl("FIXED_STATIC_STATE", &state_, kControlStatic);
  if (list_.m_hWnd) SetControl("FIXED_LIST_RESULT", &list_, kControlPlain);
  const auto text = [&](const char* key, const char* fallback) {
    const std::string value = controlSection(key);
    return value.empty() ? std::string(fallback) : value;
  };
  installing_ = text("STR_INSTALLING", "%s");
  completed_ = text("STR_COMPLETED", "%s");
  failed_ = text("STR_FAIL", "%s");
  systemUpdate_ = text("STR_SYSTEMUPDATE", "STR_SYSTEMUPDATE");
  installError_ = text("STR_INST_ERROR", "STR_INST_ERROR");
  if (bar_.m_hWnd) {
    SetControl("PROGRESS_BAR", &bar_, kControlPlain);
    bar_.SendMessage(PBM_SETRANGE32, 0, kInstallProgressRange);
    bar_.SendMessage(PBM_SETPOS, 0, 0);
  }
  return TRUE;
}

int CInstall1Dlg::GetPosition() const { return bar_.m_hWnd ? static_cast<int>(bar_.SendMessage(PBM_GETPOS)) : 0; }

void CInstall1Dlg::Activate(const char* parameter) {
  if (CWizardWindows* wizard = GetWizardWindows()) wizard->BlockClose();
  setupType_ = ReadSetupType();
  list_.DeleteAllRows();
  CItem& items = GetItems();
  int periods = 1;
  for (int i = 0; i < items.GetItemCount(); ++i)
    if (items.GetItemAt(i)->checked) ++periods;
  if (GetOptions().deviceInstall)
    if (auto* app = dynamic_cast<CInstallerApp*>(AfxGetApp())) {
      app->StopCompressPnPThread();
      app->StartActivePnPThread();
    }
  progress_.Start(periods);
  bar_.SendMessage(PBM_SETRANGE32, 0, kInstallProgressRange);
  bar_.SendMessage(PBM_SETPOS, 0, 0);
  StartInstallThread({m_hWnd, setupType_, true, false});
  CSkinDlg::Activate(parameter);
  SetTimer(kInstall1ProgressTimer, kInstall1ProgressPeriod);
  SetTimer(kInstall1AnimationTimer, kInstall1AnimationPeriod);
  timers_ = true;
}

void CInstall1Dlg::endPeriod() { progress_.EndPeriod(GetPosition()); }

void CInstall1Dlg::stopTimers() {
  if (!timers_ || !m_hWnd) return;
  KillTimer(kInstall1ProgressTimer);
  KillTimer(kInstall1AnimationTimer);
  timers_ = false;
}

LRESULT CInstall1Dlg::OnInstallProgress(WPARAM wParam, LPARAM lParam) {
  CItem& items = GetItems();
  const int index = static_cast<int>(lParam);
  const ITEM_RECORD* item = index >= 0 && index < items.GetItemCount() ? items.GetItemAt(index) : nullptr;
  const std::string name = item ? item->displayName : std::string();
  switch (wParam) {
    case kProgressStart: {
      const std::string text = FormatConfigured(installing_, {name});
      state_.SetText(text.c_str());
      list_.AddRunningRow(text.c_str());
      break;
    }
    case kProgressSuccess:
      RecordItemSuccess(index, setupType_);
      endPeriod();
      list_.SetRowResult(-1, FormatConfigured(completed_, {name}).c_str(), true);
      break;
    case kProgressFailure:
      endPeriod();
      list_.SetRowResult(-1, FormatConfigured(failed_, {name}).c_str(), false);
      if (item) items.AddInstallFail(index);
      break;
    case kProgressEnd:
      state_.SetText(systemUpdate_.c_str());
      list_.AddRunningRow(systemUpdate_.c_str());
      if (!StartInstallWaitThread({m_hWnd, setupType_, false, false})) PostMessage(WM_USER_END_SYSTEM_UPDATE);
      break;
    default:
      break;
  }
  return 0;
}

void CInstall1Dlg::OnTimer(UINT_PTR id) {
  if (id == kInstall1ProgressTimer) {
    const int position = GetPosition();
    const int next = progress_.Tick(position);
    if (next != position) bar_.SendMessage(PBM_SETPOS, static_cast<WPARAM>(next));
  } else if (id == kInstall1AnimationTimer) {
    list_.AnimationTick();
  }
}

LRESULT CInstall1Dlg::OnEndSystemUpdate(WPARAM, LPARAM) {
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) ::SetForegroundWindow(main->m_hWnd);
  bar_.SendMessage(PBM_SETPOS, kInstallProgressRange);
  list_.SetRowResult(-1, systemUpdate_.c_str(), true);
  stopTimers();
  Sleep(kInstall1EndPause);
  CItem& items = GetItems();
  const DWORD failed = items.GetInstallFailCount();
  if (failed && GetOptions().showInstallError) {
    std::string text = installError_ + "\r\n\r\n";
    for (DWORD n = 0; n < failed; ++n) text += items.GetInstallFailName(static_cast<int>(n)) + "\r\n";
    SetupMessageBox(m_hWnd, text.c_str(), GetProgramInfo().programName.c_str(), MB_OK);
  }
  PostPendingCommand(true);
  return 0;
}
