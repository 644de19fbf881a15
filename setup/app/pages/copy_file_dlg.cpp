#include "copy_file_dlg.h"

#include <algorithm>

#include "engine/cmd_operator.h"
#include "engine/config_format.h"
#include "engine/copy_file.h"
#include "engine/install_state.h"
#include "engine/item_access.h"
#include "engine/registry_utils.h"
#include "engine/wizard_windows.h"
#include "platform/dialogs.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr int kFileLineId = 0xFFFD;
constexpr int kDescriptionLineId2 = 0xFFFC;
constexpr DWORD kPauseStep = 500;
// The cancel question: warning icon, Resume and Exit.
constexpr UINT kResumeExitStyle = 0x36;
constexpr INT kExitButton = 2;

}  // namespace

DWORD CopyFileThread(LPVOID argument) {
  const std::unique_ptr<std::shared_ptr<CopyThreadState>> holder(
      static_cast<std::shared_ptr<CopyThreadState>*>(argument));
  CopyThreadState& state = **holder;
  const auto send = [&](UINT message, WPARAM wParam, const char* text) {
    ::SendMessageA(state.page.load(), message, wParam, reinterpret_cast<LPARAM>(text));
  };
  CCopyFile list;
  if (!list.Open(state.listKey.c_str())) {
    ::PostMessageA(state.page.load(), WM_USER_COPY_END, 0, 0);
    return FALSE;
  }
  const int count = list.GetCount();
  // Sent, not posted: the entries' reports are sent and would overtake it.
  if (count > 0) ::SendMessageA(state.page.load(), WM_USER_PROGRESS, count, count);
  std::string lastDescription;
  int handled = 0;
  for (int i = 0; i < count; ++i) {
    while (state.control == kCopyPause) Sleep(kPauseStep);
    const int control = state.control;
    if (control == kCopyCancel) break;
    if (control != kCopyRun) continue;
    const CopyListEntry& entry = *list.GetEntry(i);
    if (!text::equalsIgnoreCase(entry.description, lastDescription)) {
      lastDescription = entry.description;
      send(WM_USER_COPY_FILE_NAME, 1, lastDescription.c_str());
    }
    send(WM_USER_COPY_FILE_NAME, 0, entry.destination.c_str());
    list.CopyEntry(i);
    handled = i + 1;
    send(WM_USER_PROGRESS, 0, nullptr);
  }
  if (state.control == kCopyCancel) {
    // Copies that replaced files of an earlier install stay.
    CItemAccess* items = GetItemAccess();
    const bool installedBefore = items && items->IsAnyItemInstalled();
    for (int i = handled - 1; i >= 0; --i) {
      send(WM_USER_COPY_FILE_NAME, 0, list.GetEntry(i)->destination.c_str());
      if (!installedBefore) list.DeleteEntry(i);
      send(WM_USER_PROGRESS, 0, nullptr);
    }
    if (!installedBefore) list.RollbackHistory();
  }
  ::PostMessageA(state.page.load(), WM_USER_COPY_END, 0, 0);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CCopyFileDlg, CSkinDlg)
  ON_BN_CLICKED(kCopyCancelId, &CCopyFileDlg::OnCancelCopy)
  ON_MESSAGE(WM_USER_PROGRESS, &CCopyFileDlg::OnProgress)
  ON_MESSAGE(WM_USER_COPY_FILE_NAME, &CCopyFileDlg::OnFileName)
  ON_MESSAGE(WM_USER_COPY_END, &CCopyFileDlg::OnCopyEnd)
  ON_MESSAGE(WM_USER_ENABLE_CANCEL, &CCopyFileDlg::OnEnableCancel)
END_MESSAGE_MAP()

CCopyFileDlg::CCopyFileDlg(CWnd* parent) : CSkinDlg(kCopyFileDlgTemplate, parent) {}

CCopyFileDlg::~CCopyFileDlg() {
  // The thread runs on without a page to report to.
  if (state_) state_->page = nullptr;
  if (thread_) CloseHandle(thread_);
}

BOOL CCopyFileDlg::OnInitDialog() {
  const RECT first = {0, 0, 10, 10};
  fileLine_.Create("STATIC", "", WS_CHILD | WS_VISIBLE, first, this, kFileLineId);
  descriptionLine_.Create("STATIC", "", WS_CHILD | WS_VISIBLE, first, this, kDescriptionLineId2);
  bar_.SubclassDlgItem(kCopyProgressId, this);
  return CSkinDlg::OnInitDialog();
}

void CCopyFileDlg::placeText(CMyStatic& line, const char* key) {
  if (line.m_hWnd) SetControl(key, &line, kControlStatic);
}

BOOL CCopyFileDlg::InitControls() {
  CSkinDlg::InitControls();
  placeText(fileLine_, "COPY_FILE_NAME");
  placeText(descriptionLine_, "COPY_FILE_DESC");
  SetControl("FIXED_CANCEL", GetDlgItem(kCopyCancelId), kControlPlain);
  fileFormat_ = controlSection("STR_FILE_DESC");
  if (fileFormat_.empty()) fileFormat_ = "%s";
  deleteText_ = controlSection("STR_DELETE_FILE");
  if (CWnd* bar = GetDlgItem(kCopyProgressId)) {
    SetControl("PROGRESS_BAR", bar, kControlPlain);
    bar->SendMessage(PBM_SETRANGE32, 0, 100);
    bar->SendMessage(PBM_SETPOS, 0, 0);
  }
  return TRUE;
}

void CCopyFileDlg::Activate(const char* parameter) {
  if (CWizardWindows* wizard = GetWizardWindows()) wizard->BlockClose();
  DWORD setupType = 0;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &setupType, HKEY_LOCAL_MACHINE) == 0 &&
      setupType != 1)
    if (CWnd* cancel = GetDlgItem(kCopyCancelId)) cancel->EnableWindow(FALSE);
  CSkinDlg::Activate(parameter);
  if (state_) state_->page = nullptr;
  if (thread_) CloseHandle(thread_);
  terminate_ = 0;
  state_ = std::make_shared<CopyThreadState>();
  state_->page = m_hWnd;
  state_->listKey = GetInstallingKey() + "\\CopyFiles";
  auto* argument = new std::shared_ptr<CopyThreadState>(state_);
  thread_ = CreateThread(nullptr, 0, &CopyFileThread, argument, 0, nullptr);
  if (!thread_) delete argument;
}

void CCopyFileDlg::OnCancelCopy() {
  if (!IsWindowVisible() || !state_) return;
  state_->control = kCopyPause;
  MessageBeep(MB_ICONEXCLAMATION);
  CWizardWindows* windows = GetWizardWindows();
  const std::string question = CancelQuestion();
  if (windows && windows->MessageDlg(m_hWnd, question.c_str(), GetCaption().c_str(), kResumeExitStyle) == kExitButton) {
    state_->control = kCopyCancel;
    terminate_ = 1;
    descriptionLine_.SetText(deleteText_.c_str());
    if (CWnd* cancel = GetDlgItem(kCopyCancelId)) cancel->EnableWindow(FALSE);
    return;
  }
  state_->control = kCopyRun;
}

LRESULT CCopyFileDlg::OnProgress(WPARAM wParam, LPARAM lParam) {
  CWnd* bar = GetDlgItem(kCopyProgressId);
  if (!bar) return 0;
  if (wParam) {
    step_ = lParam > 0 ? std::max<int>(1, static_cast<int>(wParam / static_cast<WPARAM>(lParam))) : 1;
    bar->SendMessage(PBM_SETRANGE32, 0, static_cast<LPARAM>(wParam));
    bar->SendMessage(PBM_SETPOS, 0, 0);
    return 0;
  }
  bar->SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(terminate_ ? -step_ : step_), 0);
  return 0;
}

LRESULT CCopyFileDlg::OnFileName(WPARAM wParam, LPARAM lParam) {
  const char* given = reinterpret_cast<const char*>(lParam);
  const std::string value = given ? given : "";
  if (wParam == 1) {
    descriptionLine_.SetText(FormatConfigured(fileFormat_, {value}).c_str());
    return 0;
  }
  const size_t slash = value.rfind('\\');
  const std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
  fileLine_.SetText((GetInstallState().GetDestination() + "\\...\\" + name).c_str());
  return 0;
}

LRESULT CCopyFileDlg::OnCopyEnd(WPARAM, LPARAM) {
  if (terminate_)
    PostCommand("CT_APP_TERMINATE");
  else
    PostPendingCommand(true);
  return 0;
}

LRESULT CCopyFileDlg::OnEnableCancel(WPARAM wParam, LPARAM) {
  if (CWnd* cancel = GetDlgItem(kCopyCancelId)) cancel->EnableWindow(wParam != 0);
  return 0;
}
