// StatusDlgInfo: the record through which the language monitor asks the UI
// library to show a status dialog of a running job, and learns what it
// shows. The monitor owns it (one per port) and writes it from its status
// thread while a dialog thread reads and writes it, so every field is
// atomic; the order is the documented one. Callers allocate sizeof, never a
// literal size.
#pragma once

#include <atomic>

#include "platform/types.h"
#include "platform/window.h"

struct StatusDlgInfo {
  // The monitor's own module; the dialogs come from the UI library's module.
  std::atomic<HMODULE> module{nullptr};
  // Caption, and the printer whose job a Cancel deletes; the dialog takes a
  // copy when it is launched, as the monitor rewrites it at each job start.
  std::atomic<LPWSTR> printerName{nullptr};
  // Non-null while a status dialog shows.
  std::atomic<HWND> dialogWindow{nullptr};
  // The dialog thread, until it has ended (its follow-up included).
  std::atomic<HANDLE> dialogThread{nullptr};
  // The dialog last shown.
  std::atomic<DWORD> dialogId{0};
  std::atomic<DLGPROC> dialogProcedure{nullptr};
  // The monitor's printer handle, not used by the dialogs.
  std::atomic<HANDLE> printerHandle{nullptr};
  // The job a Cancel deletes; taken when the dialog is launched.
  std::atomic<DWORD> jobId{0};
  // The launcher's wait condition: set once the dialog shows, or once it
  // could not be shown.
  std::atomic<DWORD> shown{0};
  // The job is being deleted (set by the cancel and failure dialogs).
  std::atomic<DWORD> cancelling{0};
};

static_assert(std::atomic<HWND>::is_always_lock_free && std::atomic<DWORD>::is_always_lock_free,
              "the record's fields are single machine words written across threads");
static_assert(sizeof(std::atomic<HWND>) == sizeof(HWND) && sizeof(std::atomic<DWORD>) == sizeof(DWORD),
              "atomic fields keep the record's natural layout");
