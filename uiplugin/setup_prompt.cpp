#include "uiplugin/setup_prompt.h"

#include <string>

#include "dialog_looks.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/lasterror.h"
#include "uiplugin/dialog_paint.h"
#include "uiplugin/maintenance_jobs.h"

namespace qv::ui {
namespace {

constexpr INT kHeader = 1075;
constexpr INT kYes = 1080;
constexpr INT kNo = 1081;
constexpr UINT kTitle = 29;
constexpr UINT kLine1 = 30;
constexpr UINT kLine2 = 31;
constexpr size_t kMaxPromptPrinterChars = MAX_PATH;

struct SetupPrompt {
  const UiModule* ui = nullptr;
  std::u16string printer;
};

SetupPrompt* promptOf(HWND dialog) { return reinterpret_cast<SetupPrompt*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void initialise(HWND dialog, SetupPrompt& p) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&p));
  SetWindowTextW(dialog, p.printer.c_str());
  bringForward(dialog);
  CheckRadioButton(dialog, kYes, kNo, kYes);
  ShowWindow(dialog, SW_SHOW);
}

// Whatever the answer, a printer left in a state that needs the user (an
// open cover the user would not close) is recorded for the next job.
void continuePressed(HWND dialog, const SetupPrompt& p) {
  EndDialog(dialog, IsDlgButtonChecked(dialog, kYes) == BST_CHECKED ? IDOK : IDCANCEL);
  const UiModule& ui = *p.ui;
  if (!ui.profile.rules().hasFeatureSwitches || !drv::IsBidiEnabled(p.printer.c_str(), nullptr)) return;
  if (!PrinterStatusCheck(ui, p.printer.c_str(), dialog))
    drv::WritePrinterValue(p.printer.c_str(), nullptr, u"PrinterState", 1);
}

}  // namespace

INT_PTR SetupPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<SetupPrompt*>(lParam);
    if (!p) return FALSE;
    initialise(dialog, *p);
    return TRUE;
  }
  SetupPrompt* p = promptOf(dialog);
  if (!p) return FALSE;
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!item || static_cast<INT>(item->CtlID) != kHeader) return FALSE;
    const DWORD texts[] = {kTitle, kLine1, kLine2, 0};
    paintDialogHeader(p->ui->handle, item, p->ui->profile.rules().resources.headerBitmap, texts);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: continuePressed(dialog, *p); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

INT ShowSetupPrompt(const UiModule& ui, HWND owner, LPCWSTR printer) {
  SetupPrompt p;
  p.ui = &ui;
  size_t n = 0;
  while (printer && n <= kMaxPromptPrinterChars && printer[n]) ++n;
  if (!printer || n == 0 || n > kMaxPromptPrinterChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  p.printer.assign(printer, n);
  const WORD id = ui.profile.rules().resources.setupPrompt;
  const INT_PTR result =
      DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(id), owner, SetupPromptProc, reinterpret_cast<LPARAM>(&p));
  if (result == -1) return -1;
  return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace qv::ui
