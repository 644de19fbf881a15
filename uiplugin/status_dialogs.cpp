#include "uiplugin/status_dialogs.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "drvcommon/spooler_info.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "dialog_looks.h"

namespace qv::ui {
namespace {

// A printer name longer than this is not one the spooler gave.
constexpr size_t kMaxStatusPrinterChars = MAX_PATH;
// Continue in a paper-out dialog: time to load paper before it asks again.
constexpr DWORD kContinueHideMs = 2000;

// What a Cancel leads to once the dialog has ended.
enum class FollowUp { none, cancelThenDelete, deleteAtOnce };

FollowUp followUpOf(const UiModelProfile& profile, StatusDialog which, INT_PTR result) {
  if (result != IDCANCEL) return FollowUp::none;
  switch (which) {
    case StatusDialog::paperOut: return FollowUp::cancelThenDelete;
    case StatusDialog::paperJam:
      return decides(profile, FEATURE_JAM_CANCEL) ? FollowUp::deleteAtOnce : FollowUp::cancelThenDelete;
    case StatusDialog::rearTrayPaperOut:
      return decides(profile, FEATURE_SECOND_TRAY) ? FollowUp::cancelThenDelete : FollowUp::none;
    case StatusDialog::cancel:
    case StatusDialog::failure: return FollowUp::none;
  }
  return FollowUp::none;
}

// One run of a status dialog and its follow-up, with what it was launched
// with. The launcher and the dialog thread share it.
struct StatusRun {
  const UiModule* ui = nullptr;
  StatusDlgInfo* record = nullptr;
  StatusDialog which = StatusDialog::cancel;
  std::u16string printer;
  DWORD jobId = 0;
  // The launcher's wait (null on the dispatcher's road).
  HANDLE shownEvent = nullptr;
  std::atomic<bool> appeared{false};
  HANDLE thread = nullptr;
  // Held by the launcher until the thread handle is in the record, so the
  // thread never clears or closes a handle not stored yet.
  std::mutex started;

  StatusRun() = default;
  StatusRun(const StatusRun&) = delete;
  StatusRun& operator=(const StatusRun&) = delete;
  ~StatusRun() {
    if (shownEvent) CloseHandle(shownEvent);
  }

  // Ends the launcher's wait: the dialog shows, or it never will.
  void release() {
    record->shown.store(1);
    if (shownEvent) SetEvent(shownEvent);
  }
};

// The dialog procedure's view of one shown dialog.
struct DialogContext {
  const UiModule* ui = nullptr;
  const DialogLook* look = nullptr;
  WORD dialogId = 0;
  UINT title = 0;
  const std::u16string* caption = nullptr;
  StatusRun* run = nullptr;  // status dialogs only
  HWND window = nullptr;
};

DialogContext* contextOf(HWND dialog) { return reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Caption, place and show, as every dialog of the library starts.
void present(HWND dialog, DialogContext& c) {
  c.window = dialog;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&c));
  SetWindowTextW(dialog, c.caption->c_str());
  if (c.look->clearsHeaderText) SetDlgItemTextW(dialog, c.look->headerControl, u"");
  bringForward(dialog);
  ShowWindow(dialog, SW_SHOW);
}

INT_PTR drawItem(const DialogContext& c, LPARAM lParam) {
  return drawLookItem(*c.ui, *c.look, c.title, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
}

INT_PTR statusProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<DialogContext*>(lParam);
    if (!c) return FALSE;
    StatusDlgInfo& record = *c->run->record;
    present(dialog, *c);
    record.dialogWindow.store(dialog);
    if (c->look->setsCancelling) {
      record.cancelling.store(1);
      record.dialogId.store(c->dialogId);
    }
    c->run->appeared.store(true);
    c->run->release();
    return TRUE;
  }
  DialogContext* c = contextOf(dialog);
  if (!c) return FALSE;
  if (message == WM_DRAWITEM) return drawItem(*c, lParam);
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // Continue from the button only hides the dialog while paper is
      // loaded; the monitor's IDOK (no control) ends it.
      if (c->look->continueHides && lParam != 0) {
        ShowWindow(dialog, SW_HIDE);
        Sleep(kContinueHideMs);
        ShowWindow(dialog, SW_SHOW);
        return TRUE;
      }
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

INT_PTR instructionProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<DialogContext*>(lParam);
    if (!c) return FALSE;
    present(dialog, *c);
    return TRUE;
  }
  DialogContext* c = contextOf(dialog);
  if (!c) return FALSE;
  if (message == WM_DRAWITEM) return drawItem(*c, lParam);
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Clears a record field only while it holds this dialog's value: a later
// dialog on the same record keeps its own.
template <class T>
void clearIfOurs(std::atomic<T>& field, T ours) {
  if (ours) field.compare_exchange_strong(ours, T{});
}

INT_PTR showStatus(StatusRun& run, StatusDialog which) {
  const UiModule& ui = *run.ui;
  DialogContext c;
  c.ui = &ui;
  c.look = &statusLook(which);
  c.dialogId = dialogIdOf(ui, *c.look);
  c.title = titleOf(ui.profile, *c.look);
  c.caption = &run.printer;
  c.run = &run;
  const INT_PTR result =
      DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(c.dialogId), nullptr, statusProcedure, reinterpret_cast<LPARAM>(&c));
  run.record->shown.store(1);
  clearIfOurs(run.record->dialogWindow, c.window);
  return result;
}

void deleteJob(StatusRun& run) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(run.printer.data(), &printer, nullptr)) return;  // the job stays queued
  SetJobW(printer, run.jobId, 0, nullptr, JOB_CONTROL_DELETE);
  ClosePrinter(printer);
}

// The dialog thread's work; the dispatcher runs it on its caller's thread.
INT_PTR showWithFollowUp(StatusRun& run) {
  const INT_PTR result = showStatus(run, run.which);
  run.release();
  const FollowUp next = followUpOf(run.ui->profile, run.which, result);
  if (next == FollowUp::cancelThenDelete) showStatus(run, StatusDialog::cancel);
  if (next != FollowUp::none) deleteJob(run);
  return result;
}

DWORD statusThread(LPVOID parameter) {
  auto* handed = static_cast<std::shared_ptr<StatusRun>*>(parameter);
  const std::shared_ptr<StatusRun> run = std::move(*handed);
  delete handed;
  { std::lock_guard gate(run->started); }
  try {
    showWithFollowUp(*run);
  } catch (const std::bad_alloc&) {
    run->release();
  }
  clearIfOurs(run->record->dialogThread, run->thread);
  CloseHandle(run->thread);
  return 0;
}

// Copies what the monitor rewrites at its next job start; false when the
// record names no printer.
bool takeJob(const StatusDlgInfo& record, StatusRun& run) {
  const WCHAR* name = record.printerName.load();
  if (!name) return false;
  size_t n = 0;
  while (n <= kMaxStatusPrinterChars && name[n]) ++n;
  if (n == 0 || n > kMaxStatusPrinterChars) return false;
  run.printer.assign(name, n);
  run.jobId = record.jobId.load();
  return true;
}

// Readies the record and the run; false when this dialog cannot be shown.
bool prepare(const UiModule& ui, StatusDlgInfo& record, StatusDialog which, StatusRun& run) {
  const WORD id = dialogIdOf(ui, statusLook(which));
  if (id == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  run.ui = &ui;
  run.record = &record;
  run.which = which;
  if (!takeJob(record, run)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  record.dialogId.store(id);
  record.dialogProcedure.store(statusProcedure);
  record.shown.store(0);
  return true;
}

}  // namespace

BOOL startStatusDialog(const UiModule& ui, StatusDlgInfo* record, StatusDialog which) {
  if (!record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto run = std::make_shared<StatusRun>();
  if (!prepare(ui, *record, which, *run)) return FALSE;
  run->shownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!run->shownEvent) {
    run->release();
    return FALSE;
  }
  {
    std::lock_guard gate(run->started);
    auto* handed = new std::shared_ptr<StatusRun>(run);
    run->thread = CreateThread(nullptr, 0, statusThread, handed, 0, nullptr);
    if (!run->thread) {
      delete handed;
      run->release();
      return FALSE;
    }
    record->dialogThread.store(run->thread);
  }
  // The thread sets the event when the dialog shows and, at the latest, when
  // it has ended: this wait always ends.
  WaitForSingleObject(run->shownEvent, INFINITE);
  return run->appeared.load() ? TRUE : FALSE;
}

INT_PTR runStatusDialog(const UiModule& ui, StatusDlgInfo& record, StatusDialog which) {
  StatusRun run;
  if (!prepare(ui, record, which, run)) return -1;
  return showWithFollowUp(run);
}

INT runInstructionDialog(const UiModule& ui, InstructionDialog which, HWND owner, LPCWSTR printer, HANDLE handle) {
  const DialogLook& look = instructionLook(which);
  DialogContext c;
  c.ui = &ui;
  c.look = &look;
  c.dialogId = dialogIdOf(ui, look);
  c.title = titleOf(ui.profile, look);
  if (c.dialogId == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  const auto info = drv::GetPrinterInfo2(printer, printer ? nullptr : handle);
  if (!info || !info->pPrinterName) return -1;
  const std::u16string caption(info->pPrinterName);
  c.caption = &caption;
  const INT_PTR result = DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(c.dialogId), owner, instructionProcedure,
                                         reinterpret_cast<LPARAM>(&c));
  return static_cast<INT>(result);
}

}  // namespace qv::ui
