// The record through which a port's monitor asks the UI library to show and
// close the status dialogs of a running job. The monitor owns it for the
// life of the port; the dialog threads write their window, thread and id
// into it while the monitor's threads read them, so every field is atomic.
// Fields keep their documented order; with 64-bit pointers callers use sizeof.
#pragma once

#include <atomic>

#include "platform/dialogs.h"
#include "platform/types.h"
#include "platform/window.h"

namespace qv::drv {

struct StatusDlgInfo {
  std::atomic<HMODULE> module{nullptr};        // the monitor's module
  std::atomic<LPWSTR> printerName{nullptr};    // caption; the printer whose job is deleted
  std::atomic<HWND> dialogWindow{nullptr};     // non-null while a dialog is shown
  std::atomic<HANDLE> dialogThread{nullptr};
  std::atomic<DWORD> dialogId{0};              // the dialog last shown
  std::atomic<DLGPROC> dialogProc{nullptr};
  std::atomic<HANDLE> printerHandle{nullptr};  // the monitor's, not used by the dialogs
  std::atomic<DWORD> jobId{0};                 // the job to delete
  std::atomic<DWORD> shown{0};                 // the launcher's wait condition
  std::atomic<DWORD> cancelling{0};            // the job is being deleted
};

// The threaded status dialogs of the UI library: 1 once the dialog is shown.
using ShowStatusDlgFn = BOOL (*)(StatusDlgInfo* info);

}  // namespace qv::drv
