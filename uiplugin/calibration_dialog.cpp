// The paper-type sensor calibration dialog: Continue sends the calibration
// job and, once the printer has taken it, says the paper may go back in.
#include <array>

#include "drvcommon/spooler_info.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui {
namespace {

constexpr INT kMessageControl = 1105;
constexpr INT kTitleControl = 1106;
constexpr INT kPrinterControl = 1104;

// The dialog's parameter: the three strings, and the library that shows it.
struct CalibrationRun {
  const UiModule* ui;
  const CalibrationStrings* strings;
};

CalibrationRun* runOf(HWND dialog) { return reinterpret_cast<CalibrationRun*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

bool jobHasLeft(LPCWSTR printer, DWORD jobId) {
  const auto job = drv::GetJobInfo2(printer, nullptr, jobId);
  return !job || (!job->pStatus && (job->Status & JOB_STATUS_DELETING));
}

// Polls on the machine's clock; false when the job is still queued after
// the limit (it stays with the spooler, and nothing claims it is done).
bool waitForJob(LPCWSTR printer, DWORD jobId) {
  for (DWORD waited = 0; waited < kCalibrationLimitMs; waited += kCalibrationPollMs) {
    if (jobHasLeft(printer, jobId)) return true;
    Sleep(kCalibrationPollMs);
  }
  return jobHasLeft(printer, jobId);
}

void onContinue(HWND dialog, const CalibrationRun& run) {
  CalibrationStrings s{};
  GetDlgItemTextW(dialog, kMessageControl, s.message, MAX_PATH);
  GetDlgItemTextW(dialog, kTitleControl, s.title, MAX_PATH);
  GetDlgItemTextW(dialog, kPrinterControl, s.printer, MAX_PATH);
  // The sensor of a printer shared from elsewhere is not ours to calibrate.
  if (drv::IsRemotePrinter(s.printer, nullptr) || drv::IsNetworkPort(s.printer, nullptr)) return;
  EndDialog(dialog, IDOK);
  const DWORD jobId = SendCalibrationJob(*run.ui, dialog, s.printer);
  if (!jobId || !waitForJob(s.printer, jobId)) return;
  MessageBoxW(nullptr, s.message, s.title, MB_OK);
}

INT_PTR CalibrationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* run = reinterpret_cast<CalibrationRun*>(lParam);
    if (!run) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    SetDlgItemTextW(dialog, kMessageControl, run->strings->message);
    SetDlgItemTextW(dialog, kTitleControl, run->strings->title);
    SetDlgItemTextW(dialog, kPrinterControl, run->strings->printer);
    return TRUE;
  }
  CalibrationRun* run = runOf(dialog);
  if (!run || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: onContinue(dialog, *run); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR runCalibrationDialog(const UiModule& ui, HWND owner, const CalibrationStrings& strings) {
  CalibrationRun run{&ui, &strings};
  return DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(ui.profile.rules().resources.calibrateDialog), owner,
                         CalibrationDialogProc, reinterpret_cast<LPARAM>(&run));
}

}  // namespace qv::ui
