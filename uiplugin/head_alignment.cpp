#include "uiplugin/head_alignment.h"

#include <string>

#include "dialog_looks.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/lasterror.h"
#include "uiplugin/dialog_paint.h"

namespace qv::ui {
namespace {

constexpr DWORD kPhotoCapsBit = 4;

// The notice's controls and strings.
constexpr INT kNoticeHeader = 1097;
constexpr INT kNoticePicture = 1096;
constexpr UINT kNoticeTitle = 53;
constexpr UINT kNoticeLine = 54;  // not in the string table: no line is drawn

// Pictures: slots that never take photo show the pair; else by combination.
constexpr WORD kPicturePair = 258;
constexpr WORD kPicturePhoto = 259;
constexpr WORD kPictureColour = 270;
constexpr WORD kPictureBlack = 271;
constexpr WORD kPictureFixed = 164;  // models without feature switches

struct NoticeContext {
  const UiModule* ui = nullptr;
  std::u16string caption;
  WORD picture = 0;
};

INT_PTR noticeProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<NoticeContext*>(lParam);
    if (!c) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SetWindowTextW(dialog, c->caption.c_str());
    bringForward(dialog);
    return TRUE;
  }
  auto* c = reinterpret_cast<NoticeContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!c) return FALSE;
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!item) return FALSE;
    if (item->CtlID == static_cast<UINT>(kNoticePicture)) {
      paintPictureItem(c->ui->handle, item, c->picture);
      return TRUE;
    }
    if (item->CtlID == static_cast<UINT>(kNoticeHeader)) {
      const UINT texts[] = {kNoticeTitle, kNoticeLine, 0};
      paintDialogHeader(c->ui->handle, item, c->ui->profile.rules().resources.headerBitmap, texts);
      return TRUE;
    }
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const WORD command = LOWORD(wParam);
  if (command != IDOK && command != IDCANCEL) return FALSE;
  // Without feature switches the notice's OK is where the alignment ends.
  if (command == IDOK && !c->ui->profile.rules().hasFeatureSwitches) {
    drv::WriteAlignNeed(c->caption.c_str(), nullptr, 0);
    drv::WritePrinterValue(c->caption.c_str(), nullptr, u"UseDefaultValues", 0);
  }
  EndDialog(dialog, command);
  return TRUE;
}

}  // namespace

WORD autoAlignmentPicture(const UiModelProfile& profile, DWORD left, DWORD right) {
  const UiRules& rules = profile.rules();
  if (!rules.hasFeatureSwitches) return kPictureFixed;
  if (!((rules.leftSlotCaps | rules.rightSlotCaps) & kPhotoCapsBit)) return kPicturePair;
  DWORD combination = 0;
  drv::GetAlignValueCount(profile, left, right, &combination);
  switch (combination) {
    case drv::kComboK: return kPictureBlack;
    case drv::kComboCMY: return kPictureColour;
    case drv::kComboCMYKcm: return kPicturePhoto;
    default: return kPicturePair;
  }
}

INT showAutoAlignmentDone(const UiModule& ui, HWND owner, LPCWSTR printer) {
  const auto info = drv::GetPrinterInfo2(printer, nullptr);
  if (!info || !info->pPrinterName) return -1;
  NoticeContext c;
  c.ui = &ui;
  c.caption = info->pPrinterName;
  DWORD left = 0;
  DWORD right = 0;
  drv::ReadCartridgeTypes(c.caption.c_str(), nullptr, &left, &right);
  c.picture = autoAlignmentPicture(ui.profile, left, right);
  const WORD dialogId = ui.profile.rules().resources.autoAlignDialog;
  return static_cast<INT>(DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(dialogId), owner, noticeProcedure,
                                          reinterpret_cast<LPARAM>(&c)));
}

}  // namespace qv::ui
