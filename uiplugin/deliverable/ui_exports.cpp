// The exports of one model's UI library: the model's profile is bound here
// once; everything else is the static UI plug-in library.
#include <algorithm>

#include "models/ui_profile.h"
#include "uiplugin/dialog_paint.h"
#include "uiplugin/model_exports.h"
#include "uiplugin/ui_module.h"
#include "uiplugin/ui_plugin.h"

namespace {

qv::ui::UiModule& uiModule() {
  static qv::ui::UiModule module(qv::model(qv::ModelId::QV_MODEL_ID), qv::uiRules(qv::ModelId::QV_MODEL_ID));
  return module;
}

const qv::UiRules& rules() { return uiModule().profile.rules(); }

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) noexcept { return uiModule().entry(module, reason); }

QV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) noexcept {
  return qv::drv::getClassObject<qv::ui::UiPlugin>(uiModule(), qv::drv::CLSID_UiPlugin, clsid, iid, object);
}

QV_EXPORT HRESULT DllCanUnloadNow() noexcept { return uiModule().canUnloadNow(); }

QV_EXPORT LPWSTR GetOEMPrefix(LPWSTR out) noexcept {
  if (!out) return out;
  const std::u16string_view prefix = rules().prefix;
  const size_t n = std::min(prefix.size(), qv::ui::kPrefixBufferChars - 1);
  std::copy_n(prefix.begin(), n, out);
  out[n] = 0;
  return out;
}

QV_EXPORT void OEMGetNumAlignValues(DWORD* out) noexcept {
  if (out) uiModule().profile.OEMGetNumAlignValues(out);
}

QV_EXPORT DWORD OEMFormFeedCmd(BYTE* buffer) noexcept { return qv::ui::formFeedCommand(rules(), buffer); }
QV_EXPORT DWORD OEMEjectPageCmd(BYTE* buffer) noexcept { return qv::ui::writeCommand(rules().eject, buffer); }
QV_EXPORT DWORD OEMEndPrintJobCmd(BYTE* buffer) noexcept { return qv::ui::writeCommand(rules().endJob, buffer); }

QV_EXPORT BOOL GetColorDataDLLPath(char* out) noexcept {
  try {
    return qv::ui::colorDataPath(rules(), out, qv::ui::kColorPathBufferBytes);
  } catch (...) {
    // An allocation failed: no path, as for any other failure.
    if (out) out[0] = '\0';
    return FALSE;
  }
}

QV_EXPORT BOOL PaintDialogHeader(HWND, LPDRAWITEMSTRUCT item, UINT bitmapId, const void* texts) noexcept {
  qv::ui::paintDialogHeader(uiModule().handle, item, bitmapId, texts);
  return TRUE;
}

QV_EXPORT BOOL DrawTransparentPicture(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sourceX,
                                      INT sourceY, INT sourceWidth, INT sourceHeight, COLORREF key) noexcept {
  return qv::ui::drawTransparentPicture(target, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                                        sourceHeight, key);
}

QV_EXPORT INT ClampAlignField(HWND dialog, INT field, DWORD combination, DWORD position) noexcept {
  return qv::ui::clampAlignField(rules(), dialog, field, combination, position);
}

QV_EXPORT BOOL StepAlignField(HWND dialog, DWORD direction, INT field, INT value) noexcept {
  return qv::ui::stepAlignField(dialog, direction, field, value);
}

#ifdef QV_UI_FEATURE_SWITCHES
QV_EXPORT BOOL IsFeatureSupported(DWORD feature) noexcept { return uiModule().profile.isFeatureSupported(feature); }
QV_EXPORT DWORD GetDeviceID() noexcept { return rules().deviceId; }
QV_EXPORT void GetCartridgeCaps(DWORD* left, DWORD* right) noexcept {
  if (left) *left = rules().leftSlotCaps;
  if (right) *right = rules().rightSlotCaps;
}
#endif
