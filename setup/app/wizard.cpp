// The wizard frame: its window, pages, navigation and messages, command
// execution, end commands and install record.
#include "wizard.h"

#include <cstring>
#include <string_view>

#include "engine/cmd_operator.h"
#include "engine/installed_info.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/wait_cursor.h"
#include "framework/win_app.h"
#include "init_dlg.h"
#include "page_factory.h"
#include "platform/dialogs.h"
#include "text_util.h"
#include "skin/message_dlg.h"
#include "skin/skin_dlg.h"
#include "skin/skin_info.h"

namespace text = qv::setup::text;

namespace {

HKEY const kRoot = HKEY_LOCAL_MACHINE;
constexpr UINT kFrameResource = 128;
constexpr intptr_t kFrameBackground = 4 + 1;  // system colour 4 plus one
constexpr WPARAM kProgressPagesShare = 60;
constexpr WPARAM kProgressRefreshShare = 90;


void progressMessage(CWnd* progress, WPARAM wParam, LPARAM lParam) {
  if (progress && progress->m_hWnd) progress->SendMessage(WM_USER_PROGRESS, wParam, lParam);
}

// Messages whose lParam is a command block of PostCommandStruct.
bool carriesCommandBlock(UINT message) { return message == WM_USER_COMMAND || message == WM_USER_CANCEL; }

}  // namespace

BEGIN_MESSAGE_MAP(CWizard, CFrameWnd)
ON_MESSAGE(WM_USER_COMMAND, &CWizard::OnUserCommand)
ON_MESSAGE(WM_USER_RUN_DEFERRED, &CWizard::OnUserRunDeferred)
ON_MESSAGE(WM_USER_CANCEL, &CWizard::OnUserCancel)
ON_MESSAGE(WM_USER_END_WAIT, &CWizard::OnUserEndWait)
ON_MESSAGE(WM_USER_OPEN_DLG, &CWizard::OnUserOpenDlg)
ON_MESSAGE(WM_USER_ACTIVATE_WIZARD, &CWizard::OnUserActivate)
ON_MESSAGE(WM_USER_START, &CWizard::OnUserStart)
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWizard::CWizard() : operator_(std::make_unique<CCmdOperator>()) {}

CWizard::~CWizard() {
  if (registered_ && GetWizardWindows() == this) SetWizardWindows(nullptr);
  for (auto& page : pages_)
    if (page->m_hWnd && ::IsWindow(page->m_hWnd)) page->DestroyWindow();
  pages_.clear();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

CSkinDlg* CWizard::page(int index) const {
  return index >= 0 && index < pageCount() ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

int CWizard::CreateWizard(const char* programName) {
  className_ = std::string(programName ? programName : "") + " Installer Program";
  if (HWND other = FindWindowA(className_.c_str(), nullptr)) {
    SendMessageA(other, WM_USER_ACTIVATE_WIZARD, 0, 0);
    return kWizardAlreadyRunning;
  }
  CLog& log = GetLog();
  if (!RegisterWindowClass(className_.c_str())) {
    log.Write("Register class fail\n");
    return kWizardFailed;
  }
  SetTitle(programName ? programName : "");
  if (!LoadFrame(kFrameResource, WS_OVERLAPPEDWINDOW, nullptr)) {
    log.Write("Create window fail [%s] [%s]\n", className_.c_str(), className_.c_str());
    return kWizardFailed;
  }
  operator_->LoadCancelType();
  // A command posted while the install page's worker runs one waits for it;
  // the worker's end wakes the frame for it.
  const HWND frame = m_hWnd;
  operator_->deferredReady = [frame] { ::PostMessageA(frame, WM_USER_RUN_DEFERRED, 0, 0); };
  SetWizardWindows(this);
  registered_ = true;
  return kWizardCreated;
}

bool CWizard::RegisterWindowClass(const char* className) {
  WNDCLASSA c{};
  c.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  c.lpfnWndProc = &AfxWndProc;
  c.hInstance = AfxGetResourceHandle();
  c.hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kFrameResource));
  c.hCursor = LoadCursorA(nullptr, IDC_ARROWA);
  c.hbrBackground = reinterpret_cast<HBRUSH>(kFrameBackground);
  c.lpszClassName = className;
  if (RegisterClassA(&c)) return true;
  // A second frame of the same process (a test) finds the class registered.
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

BOOL CWizard::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.style = static_cast<LONG>(WS_CAPTION | WS_SYSMENU);
  cs.dwExStyle = (cs.dwExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_APPWINDOW;
  cs.lpszClass = className_.c_str();
  cs.hMenu = nullptr;
  return TRUE;
}

bool CWizard::InitWizard(const char* startSection, CWnd* progress) {
  if (!startSection || !*startSection) return false;
  startSection_ = startSection;
  RunStartCmd();
  if (!GetOptions().precreateDialogs) return true;
  std::string dialogs;
  if (GetConfigProfile().GetString(startSection_.c_str(), "DIALOGS", dialogs))
    LoadDialogs(dialogs.c_str(), progress);
  else
    GetLog().Write("[%s] Get Dialogs fail !", startSection_.c_str());
  return true;
}

void CWizard::RunStartCmd() {
  std::string command;
  if (GetConfigProfile().GetString(startSection_.c_str(), "START_CMD", command))
    ExecuteCommand("CT_COMMAND", command.c_str());
}

void CWizard::RunStartSection() {
  if (GetOptions().rightAlign) ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  CSetupProfile& config = GetConfigProfile();
  std::string type, p1, p2, p3;
  const char* section = startSection_.c_str();
  if (config.GetString(section, "CMD_TYPE", type)) {
    config.GetString(section, "CMD_PARAM1", p1);
    config.GetString(section, "CMD_PARAM2", p2);
    config.GetString(section, "CMD_PARAM3", p3);
  } else {
    type = "CT_OPEN_DLG";
  }
  ExecuteCommand(type.c_str(), p1.c_str(), p2.c_str(), p3.c_str());
}

bool CWizard::ExecuteCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4,
                             const char* p5) {
  if (!type || !*type) return false;
  return operator_->Execute(MakeCommandBlock(type, p1, p2, p3, p4, p5).get());
}

bool CWizard::LoadDialogs(const char* dialogsSection, CWnd* progress) {
  CLog& log = GetLog();
  if (!dialogsSection || !*dialogsSection) {
    log.Write("Set Start Section Name Fail");
    return false;
  }
  std::string variant;
  if (!GetConfigProfile().FindVariantSection(dialogsSection, variant)) {
    log.Write("Invalid Dialogs section!!! [%s]", dialogsSection);
    return false;
  }
  dialogsSection_ = variant;
  if (!AddDialog(progress)) {
    log.Write("Add Dialogs Fail");
    return false;
  }
  return true;
}

bool CWizard::AddDialog(CWnd* progress) {
  std::vector<std::string> lines;
  if (!GetConfigProfile().GetAllKey(dialogsSection_.c_str(), lines)) {
    GetLog().Write("[%s] Get Dialog Section fail!!", dialogsSection_.c_str());
    return false;
  }
  progressMessage(progress, kProgressPagesShare, static_cast<LPARAM>(lines.size()));
  for (const std::string& line : lines) {
    if (line.empty()) break;
    CreatePage(line.c_str());
    progressMessage(progress, 0, 0);
    if (progress && progress->m_hWnd) progress->UpdateWindow();
  }
  return true;
}

int CWizard::CreatePage(const char* section) {
  CLog& log = GetLog();
  std::unique_ptr<CSkinDlg> made(::CreateDialogBySection(section, this));
  if (!made) {
    log.Write("%s Section is invalid dialog section", section);
    return -1;
  }
  made->LoadConfig(section);
  if (!made->CreateDlg(this)) {
    log.Write("Create Dialog Fail [%s]", section);
    return -1;
  }
  made->ShowWindow(SW_HIDE);
  made->EnableWindow(FALSE);
  pages_.push_back(std::move(made));
  return pageCount() - 1;
}

int CWizard::FindDialog(const char* section) {
  if (!section || !*section) {
    GetLog().Write("Dialog section is empty!!!");
    return current_;
  }
  std::string variant;
  if (!GetConfigProfile().FindVariantSection(section, variant)) return -1;
  const std::string wanted = text::toUpper(variant);
  for (int i = 0; i < pageCount(); ++i)
    if (text::toUpper(pages_[static_cast<size_t>(i)]->GetSectionName()) == wanted) return i;
  return CreatePage(variant.c_str());
}

void CWizard::OpenDlg(const char* line) {
  const std::string_view whole = text::trim(line ? line : "", " \t");
  std::string section(whole), parameter;
  if (const size_t dash = whole.find('-'); dash != std::string_view::npos) {
    section = std::string(text::trim(whole.substr(0, dash), " \t\""));
    parameter = std::string(text::trim(whole.substr(dash + 1), " \t"));
  }
  const int index = FindDialog(section.c_str());
  if (index >= 0) ShowDialog(index, parameter.c_str());
}

void CWizard::placeFrame(CSkinDlg* next) {
  RECT pageRect{};
  next->GetSkinInfo().GetDialogRect(&pageRect);
  RECT window{}, client{};
  GetWindowRect(&window);
  GetClientRect(&client);
  const int width = (pageRect.right - pageRect.left) + (window.right - window.left) - (client.right - client.left);
  const int height = (pageRect.bottom - pageRect.top) + (window.bottom - window.top) - (client.bottom - client.top);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  switch (next->GetSkinInfo().GetPosType()) {
    case kPosFree:
      SetWindowPos(HWND_TOP, window.left, window.top, width, height, SWP_SHOWWINDOW);
      break;
    case kPosFullScreen:
      SetWindowPos(HWND_TOP, 0, 0, screenWidth, screenHeight, SWP_SHOWWINDOW);
      break;
    default:
      SetWindowPos(HWND_TOP, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, SWP_SHOWWINDOW);
      break;
  }
}

bool CWizard::ShowDialog(int index, const char* parameter) {
  if (index == -1) index = current_;
  CSkinDlg* next = page(index);
  if (!next) return false;
  if (CSkinDlg* shown = page(current_)) {
    shown->Deactivate();
    shown->ShowWindow(SW_HIDE);
    shown->EnableWindow(FALSE);
  }
  if (next->GetSkinInfo().IsRectGiven() || firstShow_) {
    firstShow_ = 0;
    placeFrame(next);
  }
  closeBlocked_ = next->IsCancelBlocked() ? 1 : 0;
  if (closeBlocked_)
    ModifyStyle(WS_SYSMENU, 0, SWP_FRAMECHANGED);
  else
    ModifyStyle(0, WS_SYSMENU, SWP_FRAMECHANGED);
  next->UpdateContents();
  next->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  next->EnableWindow(TRUE);
  next->ShowWindow(SW_SHOW);
  EnableWindow(TRUE);
  SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetWindowText(next->GetCaption().c_str());
  UpdateWindow();
  next->UpdateWindow();
  next->SetFocus();
  // The page is the current one before it runs: what it starts may ask.
  current_ = index;
  next->Activate(parameter ? parameter : "");
  return true;
}

bool CWizard::RefreshDialogs(CWnd* progress) {
  progressMessage(progress, kProgressRefreshShare, pageCount());
  for (auto& p : pages_) {
    p->RefreshDialog();
    progressMessage(progress, 0, 0);
  }
  return true;
}

HWND CWizard::GetApplicationWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

HWND CWizard::GetBackdropWindow() { return backdrop_ ? backdrop_->m_hWnd : nullptr; }

CSkinDlg* CWizard::CreateDialogBySection(const char* section, HWND parent) {
  return ::CreateDialogBySection(section, parent ? CWnd::FromHandle(parent) : nullptr);
}

bool CWizard::LoadConfig(CSkinDlg* p, const char* section) { return p && p->LoadConfig(section); }

INT_PTR CWizard::DoModal(CSkinDlg* p) { return p ? p->DoModal() : -1; }

void CWizard::DeleteDialog(CSkinDlg* p) { delete p; }

CSkinDlg* CWizard::GetCurrentDialog() { return current_ == -1 ? nullptr : page(current_); }

void CWizard::ToggleShow(CSkinDlg* p, const char* objectName) {
  if (p && objectName) p->GetSkinInfo().ToggleShow(objectName);
}

INT CWizard::MessageDlg(HWND owner, const char* text, const char*, UINT style) {
  CMessageDlg box(owner ? CWnd::FromHandlePermanent(owner) : nullptr);
  if (!box.SetMessage(text, style)) return 0;
  return box.DoModal() == IDOK ? 1 : 2;
}

bool CWizard::RebuildDialogs() {
  CWaitCursor wait;
  CInitDlg progress(backdrop_);
  const bool shown = progress.Create("CHANGE_LANG_WIN", backdrop_ && backdrop_->m_hWnd ? backdrop_ : nullptr);
  if (shown) {
    progress.ShowWindow(SW_SHOW);
    progress.UpdateWindow();
  }
  if (m_hWnd) ShowWindow(SW_HIDE);
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) {
    if (GetOptions().rightAlign)
      main->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    else
      main->ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
  }
  if (backdrop_ && backdrop_->m_hWnd) {
    backdrop_->Invalidate();
    backdrop_->UpdateWindow();
  }
  GetItems().ReloadItems(shown ? progress.m_hWnd : nullptr);
  const bool silent = IsSilentRun();
  if (!silent) RefreshDialogs(shown ? &progress : nullptr);
  progress.DestroyWindow();
  if (!silent && m_hWnd) {
    ShowWindow(SW_SHOW);
    PostMessage(WM_USER_OPEN_DLG, 0, 0);
  }
  return true;
}

LRESULT CWizard::OnUserCommand(WPARAM, LPARAM lParam) {
  if (!lParam) return 0;
  // The block is ours from here, whatever the command does.
  const std::unique_ptr<COMMAND_STRUCT> command = TakePostedCommand(lParam);
  operator_->ExecuteOrDefer(command.get());
  return 1;
}

LRESULT CWizard::OnUserRunDeferred(WPARAM, LPARAM) {
  operator_->RunDeferred();
  return 0;
}

LRESULT CWizard::OnUserCancel(WPARAM, LPARAM lParam) {
  if (lParam) TakePostedCommand(lParam);
  operator_->ExecuteOrDefer(MakeCommandBlock("CT_DLG_CANCEL", nullptr, nullptr, nullptr, nullptr, nullptr).get());
  return 0;
}

LRESULT CWizard::OnUserEndWait(WPARAM wParam, LPARAM) {
  EnableWindow(TRUE);
  if (backdrop_ && backdrop_->m_hWnd) backdrop_->EnableWindow(TRUE);
  if (wParam) SetForegroundWindow();
  return 0;
}

LRESULT CWizard::OnUserOpenDlg(WPARAM wParam, LPARAM lParam) {
  if (wParam == kOpenNextPage)
    ShowDialog(current_ + 1, "");
  else if (wParam == kOpenPreviousPage)
    ShowDialog(current_ - 1, "");
  else if (lParam)
    OpenDlg(reinterpret_cast<const char*>(lParam));
  else
    ShowDialog(-1, "");
  return 0;
}

LRESULT CWizard::OnUserActivate(WPARAM, LPARAM) {
  SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow();
  return 0;
}

LRESULT CWizard::OnUserStart(WPARAM wParam, LPARAM) {
  if (wParam) {
    RunStartSection();
    return 0;
  }
  GetLog().Write("Initializing fail");
  ExecuteCommand("CT_APP_TERMINATE");
  return 0;
}

void CWizard::OnClose() {
  if (closeBlocked_) return;
  PostCommandStruct(nullptr, WM_USER_CANCEL);
}

void CWizard::OnActivate(UINT state, CWnd* other, BOOL minimised) {
  CFrameWnd::OnActivate(state, other, minimised);
  const HWND backdrop = GetBackdropWindow();
  if (!backdrop || state == WA_INACTIVE || !IsWindowVisible()) return;
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE;
  SetWindowPos(HWND_TOP, 0, 0, 0, 0, keep);
  ::SetWindowPos(backdrop, m_hWnd, 0, 0, 0, 0, keep);
}

void CWizard::OnDestroy() {
  dropQueuedCommands();
  CFrameWnd::OnDestroy();
}

void CWizard::dropQueuedCommands() {
  MSG msg{};
  for (UINT message : {WM_USER_COMMAND, WM_USER_CANCEL}) {
    while (PeekMessageA(&msg, m_hWnd, message, message, PM_REMOVE))
      if (carriesCommandBlock(msg.message) && msg.lParam) TakePostedCommand(msg.lParam);
  }
}

void CWizard::RunEndCommand() {
  std::string endCommand;
  if (!startSection_.empty() && GetConfigProfile().GetString(startSection_.c_str(), "END_CMD", endCommand)) {
    ExecuteCommand("CT_COMMAND", endCommand.c_str());
    return;
  }
  DWORD setupType = 0;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &setupType, kRoot) != 0) return;
  const char* section = "";
  switch (setupType) {
    case 1:
      section = "INST_END_CMD";
      break;
    case 2:
      if (GetItems().HasInstalledItem()) return;
      section = "UNINST_END_CMD";
      break;
    case 3:
    case 4:
    case 5:
      section = "REINST_END_CMD";
      break;
    default:
      break;
  }
  ExecuteCommand("CT_COMMAND", section);
}

bool CWizard::SaveInstalledInfo() { return ::SaveInstalledInfo(); }
