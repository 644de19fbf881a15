// CDeviceConnnectDlg: the page that waits for the printer (template 132). A
// USB printer is noticed by its device-interface arrival, after which the
// page waits for Windows to finish installing it (ProcessWaitPnPProc); a
// printer on a parallel port is looked for every 2 seconds
// (LptPollingProc). Either moves the page on by itself; Next checks at once
// and asks whether to check again.
#pragma once

#include <atomic>
#include <memory>

#include "platform/device_notify.h"
#include "platform/threads.h"
#include "skin/skin_dlg.h"

class CMessageDlg;

inline constexpr UINT kDeviceConnectDlgTemplate = 132;
inline constexpr int kDeviceConnectNextId = 1004;
// The question: information icon, Yes and No.
inline constexpr UINT kConnectWarningStyle = 0x44;
// How often the parallel ports are looked at, and how long the page waits
// for the device installs a USB arrival started.
inline constexpr DWORD kLptPollMs = 2000;
inline constexpr DWORD kPnPWaitStepMs = 1000;
inline constexpr DWORD kPnPWaitLimitMs = 300000;

// One worker of the page: its stop flag (with an event that cuts its
// sleeps short), its handle and where it reports. The page stops and joins
// it before it goes.
struct DeviceWorker {
  DeviceWorker();
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  std::atomic<bool> stop{false};
  HANDLE wake = nullptr;  // manual reset, set with the stop flag
  HANDLE thread = nullptr;
  HWND page = nullptr;
  HWND mainWindow = nullptr;
};

// The thread bodies; the argument is the page's DeviceWorker. Both end with 1.
DWORD ProcessWaitPnPProc(LPVOID argument);
DWORD LptPollingProc(LPVOID argument);

class CDeviceConnnectDlg : public CSkinDlg {
 public:
  explicit CDeviceConnnectDlg(CWnd* parent);
  // Joins both workers while the page's window still takes their messages.
  ~CDeviceConnnectDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void Deactivate() override;

  void OnNext();
  void OnDestroy();
  LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnPnPEnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnLptFound(WPARAM wParam, LPARAM lParam);

  bool IsNotificationRegistered() const { return notification_ != nullptr; }
  bool IsLptPolling() const { return lpt_.thread != nullptr; }
  bool IsPnPWaiting() const { return pnp_.thread != nullptr; }
  bool IsQuestionOpen() const { return question_ != nullptr; }
  const std::string& GetWarningText() const { return warning_; }

  DECLARE_MESSAGE_MAP()

 private:
  bool startWorker(DeviceWorker& worker, LPTHREAD_START_ROUTINE body);
  // False when the worker ended but still reads as running.
  bool stopWorker(DeviceWorker& worker);
  void closeQuestion();
  void proceed(bool success);
  void unregisterNotification();

  std::string warning_;
  HDEVNOTIFY notification_ = nullptr;
  CMessageDlg* question_ = nullptr;  // while the question is open
  DeviceWorker lpt_;
  DeviceWorker pnp_;
};
