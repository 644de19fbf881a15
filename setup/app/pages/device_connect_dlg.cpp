#include "device_connect_dlg.h"

#include "engine/api_function.h"
#include "engine/copy_file.h"
#include "engine/install_state.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "engine/wait_cursor.h"
#include "framework/win_app.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "skin/message_dlg.h"
#include "wizard.h"

namespace {

constexpr int kWin9xFamily = 10;
constexpr DWORD kStopStepMs = 100;
constexpr const char* kDriverDatabase[] = {"%s\\Drvidx.bin", "%s\\Drvdata.bin"};

void bringToFront(HWND mainWindow) {
  if (mainWindow) SetForegroundWindow(mainWindow);
}

bool onWin9x() {
  int code = 0, family = 0;
  return GetOSVersion(&code, &family) && family == kWin9xFamily;
}

// The filter of USB device interfaces.
DEV_BROADCAST_DEVICEINTERFACE_A usbFilter() {
  DEV_BROADCAST_DEVICEINTERFACE_A filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
  return filter;
}

}  // namespace

DeviceWorker::DeviceWorker() = default;

DeviceWorker::~DeviceWorker() {
  if (thread) CloseHandle(thread);
  if (wake) CloseHandle(wake);
}

DWORD ProcessWaitPnPProc(LPVOID argument) {
  DeviceWorker& worker = *static_cast<DeviceWorker*>(argument);
  DWORD elapsed = 0;
  while (GetAPIFunction().CMP_WaitNoPendingInstallEvents(kPnPWaitStepMs) == WAIT_TIMEOUT) {
    if (worker.stop) return 1;
    elapsed += kPnPWaitStepMs;
    if (elapsed > kPnPWaitLimitMs) break;
  }
  if (worker.stop) return 1;
  bringToFront(worker.mainWindow);
  PostMessageA(worker.page, WM_USER_PNP_END, 0, 0);
  return 1;
}

DWORD LptPollingProc(LPVOID argument) {
  DeviceWorker& worker = *static_cast<DeviceWorker*>(argument);
  for (;;) {
    if (worker.stop) return 1;
    if (GetInstallState().IsDeviceConnected(true)) break;
    // The poll's sleep, cut short when the page stops the thread.
    WaitForSingleObject(worker.wake, kLptPollMs);
  }
  if (worker.stop) return 1;
  bringToFront(worker.mainWindow);
  PostMessageA(worker.page, WM_USER_LPT_FOUND, 0, 0);
  return 1;
}

BEGIN_MESSAGE_MAP(CDeviceConnnectDlg, CSkinDlg)
  ON_BN_CLICKED(kDeviceConnectNextId, &CDeviceConnnectDlg::OnNext)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_DEVICECHANGE, &CDeviceConnnectDlg::OnDeviceChange)
  ON_MESSAGE(WM_USER_PNP_END, &CDeviceConnnectDlg::OnPnPEnd)
  ON_MESSAGE(WM_USER_LPT_FOUND, &CDeviceConnnectDlg::OnLptFound)
END_MESSAGE_MAP()

CDeviceConnnectDlg::CDeviceConnnectDlg(CWnd* parent) : CSkinDlg(kDeviceConnectDlgTemplate, parent) {}

CDeviceConnnectDlg::~CDeviceConnnectDlg() {
  stopWorker(lpt_);
  stopWorker(pnp_);
  unregisterNotification();
}

BOOL CDeviceConnnectDlg::OnInitDialog() {
  const BOOL result = CSkinDlg::OnInitDialog();
  DEV_BROADCAST_DEVICEINTERFACE_A filter = usbFilter();
  notification_ = GetAPIFunction().RegisterDeviceNotification(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!notification_) GetLog().Write("RegisterDeviceNotification failed");
  return result;
}

BOOL CDeviceConnnectDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_NEXT", GetDlgItem(kDeviceConnectNextId), kControlPlain);
  warning_ = controlSection("CONNECT_WARNNING_MSG");
  return TRUE;
}

void CDeviceConnnectDlg::Activate(const char* parameter) {
  if (!GetOptions().usbOnly && !lpt_.thread && !startWorker(lpt_, &LptPollingProc))
    GetLog().Write("Creat thread error!!");
  CSkinDlg::Activate(parameter);
  if (!onWin9x()) return;
  const std::string& inf = GetSetupEnv().GetSystemInfo().GetInfDir();
  for (const char* format : kDriverDatabase) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, format, inf.c_str());
    DeleteOneFile(path);
  }
}

void CDeviceConnnectDlg::Deactivate() {
  stopWorker(lpt_);
  stopWorker(pnp_);
}

void CDeviceConnnectDlg::OnDestroy() {
  CSkinDlg::OnDestroy();
  stopWorker(lpt_);
  stopWorker(pnp_);
}

bool CDeviceConnnectDlg::startWorker(DeviceWorker& worker, LPTHREAD_START_ROUTINE body) {
  if (worker.thread) CloseHandle(worker.thread);
  if (worker.wake) CloseHandle(worker.wake);
  worker.thread = nullptr;
  worker.stop = false;
  worker.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  worker.page = m_hWnd;
  CWnd* main = AfxGetMainWnd();
  worker.mainWindow = main ? main->m_hWnd : nullptr;
  if (worker.wake) worker.thread = CreateThread(nullptr, 0, body, &worker, 0, nullptr);
  return worker.thread != nullptr;
}

bool CDeviceConnnectDlg::stopWorker(DeviceWorker& worker) {
  CWaitCursor wait;
  worker.stop = true;
  if (worker.wake) SetEvent(worker.wake);
  const HANDLE thread = worker.thread;
  worker.thread = nullptr;
  if (!thread) return true;
  // The thread may be posting to this page: messages go on being handled.
  while (WaitForSingleObject(thread, kStopStepMs) == WAIT_TIMEOUT) {
    MSG m{};
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  DWORD code = 0;
  const bool ended = GetExitCodeThread(thread, &code) && code != STILL_ACTIVE;
  CloseHandle(thread);
  return ended;
}

void CDeviceConnnectDlg::unregisterNotification() {
  if (!notification_) return;
  GetAPIFunction().UnregisterDeviceNotification(notification_);
  notification_ = nullptr;
}

void CDeviceConnnectDlg::closeQuestion() {
  if (question_ && question_->m_hWnd) question_->EndDialog(IDCANCEL);
}

void CDeviceConnnectDlg::proceed(bool success) {
  stopWorker(lpt_);
  stopWorker(pnp_);
  unregisterNotification();
  if (CWnd* next = GetDlgItem(kDeviceConnectNextId)) next->EnableWindow(TRUE);
  PostPendingCommand(success);
}

LRESULT CDeviceConnnectDlg::OnDeviceChange(WPARAM wParam, LPARAM) {
  if (!IsWindowVisible() || wParam != DBT_DEVICEARRIVAL || !GetInstallState().IsDeviceConnected(false)) return TRUE;
  if (question_ && question_->m_hWnd) question_->SendMessage(WM_USER_ENABLE_BUTTONS, 0, 0);
  // One wait at a time: a second arrival during it changes nothing.
  if (!pnp_.thread && !startWorker(pnp_, &ProcessWaitPnPProc)) GetLog().Write("Creat thread error!!");
  stopWorker(lpt_);
  return TRUE;
}

LRESULT CDeviceConnnectDlg::OnPnPEnd(WPARAM, LPARAM) {
  closeQuestion();
  EnableWindow(TRUE);
  if (!GetInstallState().IsDeviceConnected(false)) return 0;
  stopWorker(lpt_);
  if (IsWindowVisible()) proceed(true);
  return 0;
}

LRESULT CDeviceConnnectDlg::OnLptFound(WPARAM, LPARAM) {
  stopWorker(lpt_);
  closeQuestion();
  proceed(true);
  return 0;
}

void CDeviceConnnectDlg::OnNext() {
  if (!IsWindowVisible()) return;
  CWnd* next = GetDlgItem(kDeviceConnectNextId);
  for (;;) {
    CWaitCursor wait;
    if (next) next->EnableWindow(FALSE);
    if (GetInstallState().IsDeviceConnected(false)) {
      proceed(true);
      return;
    }
    CMessageDlg box(this);
    if (!box.SetMessage(warning_.c_str(), kConnectWarningStyle)) break;
    question_ = &box;
    const INT_PTR answer = box.DoModal();
    question_ = nullptr;
    if (answer != IDOK) break;
  }
  proceed(false);
}
