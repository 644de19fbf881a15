#include "dialog_looks.h"

#include "uiplugin/dialog_paint.h"

namespace qv::ui {
namespace {

// String ids of the UI library (equal in both families).
constexpr UINT kCancellingTitle = 48;
constexpr UINT kJamTitle = 46;
constexpr UINT kJamText = 47;
constexpr UINT kPaperOutTitle = 44;
constexpr UINT kFrontTrayTitle = 76;
constexpr UINT kRearTrayTitle = 75;
constexpr UINT kLoadPaperText = 45;
constexpr UINT kFailureTitle = 84;
constexpr UINT kCoverOpenTitle = 83;
constexpr UINT kNotAttachedTitle = 85;
constexpr UINT kNoCommunicationTitle = 87;
constexpr UINT kManualFeedTitle = 34;
constexpr UINT kManualFeedText = 35;
constexpr UINT kBannerTitle = 36;
constexpr UINT kBannerText = 37;

using R = UiResourceIds;

// Indexed by StatusDialog.
const DialogLook kStatusLooks[] = {
    {&R::cancelDialog, 1089, kCancellingTitle, 0, 1098, &R::printerPicture, true, false, false},
    {&R::paperJamDialog, 1095, kJamTitle, kJamText, 1098, &R::printerPicture, false, false, false},
    {&R::paperOutDialog, 1094, kPaperOutTitle, kLoadPaperText, 1099, &R::paperOutPicture, false, true, false},
    {&R::rearTrayPaperOutDialog, 1094, kRearTrayTitle, kLoadPaperText, 1101, &R::rearTrayPicture, false, true, false},
    {&R::failureDialog, 1109, kFailureTitle, 0, 1098, &R::printerPicture, true, false, false},
};

// Indexed by InstructionDialog.
const DialogLook kInstructionLooks[] = {
    {&R::coverOpenDialog, 1108, kCoverOpenTitle, 0, 1107, &R::coverPicture, false, false, true},
    {&R::notAttachedDialog, 1110, kNotAttachedTitle, 0, 1111, &R::cablePicture, false, false, true},
    {&R::commDialog, 1112, kNoCommunicationTitle, 0, 1113, &R::cablePicture, false, false, true},
    {&R::manualFeedDialog, 1078, kManualFeedTitle, kManualFeedText, 0, nullptr, false, false, false},
    {&R::bannerDialog, 1079, kBannerTitle, kBannerText, 0, nullptr, false, false, false},
};

// What a model without feature switches does where the others ask a
// feature number: it has the rear tray and its dialog with cancel, and a
// jam goes through the cancel dialog.
constexpr uint32_t kFixedFeatures = features({FEATURE_SECOND_TRAY});

}  // namespace

const DialogLook& statusLook(StatusDialog which) { return kStatusLooks[static_cast<size_t>(which)]; }
const DialogLook& instructionLook(InstructionDialog which) { return kInstructionLooks[static_cast<size_t>(which)]; }

WORD dialogIdOf(const UiModule& ui, const DialogLook& look) { return ui.profile.rules().resources.*(look.dialog); }

bool decides(const UiModelProfile& profile, Feature feature) {
  if (profile.rules().hasFeatureSwitches) return profile.isFeatureSupported(feature);
  return (kFixedFeatures >> feature & 1u) != 0;
}

UINT titleOf(const UiModelProfile& profile, const DialogLook& look) {
  if (look.dialog == &R::paperOutDialog && decides(profile, FEATURE_SECOND_TRAY)) return kFrontTrayTitle;
  return look.title;
}

BOOL drawLookItem(const UiModule& ui, const DialogLook& look, UINT title, DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  const UiResourceIds& ids = ui.profile.rules().resources;
  const INT control = static_cast<INT>(item->CtlID);
  if (control == look.headerControl) {
    const DWORD texts[] = {title, look.subtitle, 0};
    paintDialogHeader(ui.handle, item, ids.headerBitmap, texts);
    return TRUE;
  }
  if (look.pictureControl && control == look.pictureControl) {
    paintPictureItem(ui.handle, item, ids.*(look.picture));
    return TRUE;
  }
  return FALSE;
}

void bringForward(HWND dialog) {
  constexpr INT kTopmostX = 100;
  constexpr INT kTopmostY = 100;
  SetForegroundWindow(dialog);
  if (!GetParent(dialog)) SetWindowPos(dialog, HWND_TOPMOST, kTopmostX, kTopmostY, 0, 0, SWP_NOSIZE);
}

}  // namespace qv::ui
