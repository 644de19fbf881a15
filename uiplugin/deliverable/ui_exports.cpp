// The exports of one model's UI library: the model's profile is bound here
// once; everything else is the static UI plug-in library.
#include <algorithm>
#include <string>

#include "models/ui_profile.h"
#include "platform/modules.h"
#include "uiplugin/cartridge_wizard.h"
#include "uiplugin/ink_low_warning.h"
#include "uiplugin/maintenance_page.h"
#include "uiplugin/model_exports.h"
#include "uiplugin/setup_prompt.h"
#include "uiplugin/status_dialogs.h"
#include "uiplugin/ui_module.h"
#include "uiplugin/ui_plugin.h"

namespace {

INT_PTR maintenancePage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

qv::ui::UiModule& uiModule() {
  static qv::ui::UiModule module(qv::model(qv::ModelId::QV_MODEL_ID), qv::uiRules(qv::ModelId::QV_MODEL_ID),
                                 maintenancePage);
  return module;
}

INT_PTR maintenancePage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return qv::ui::maintenancePageProc(uiModule(), page, message, wParam, lParam);
  } catch (...) {
    // An allocation failed: the message is left unhandled.
    return FALSE;
  }
}

const qv::UiRules& rules() { return uiModule().profile.rules(); }

// The dialogs' results cross the library's edge as their documented codes;
// an allocation that fails is a dialog that could not be shown.
template <class Result, class Call>
Result guarded(Result failed, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return failed;
  }
}

BOOL launch(StatusDlgInfo* record, qv::ui::StatusDialog which) noexcept {
  return guarded(BOOL{FALSE}, [&] { return qv::ui::startStatusDialog(uiModule(), record, which); });
}

INT instruction(qv::ui::InstructionDialog which, HWND owner, LPCWSTR printer, HANDLE handle) noexcept {
  return guarded(INT{-1}, [&] { return qv::ui::runInstructionDialog(uiModule(), which, owner, printer, handle); });
}

// The modal dialogs a window asks for are owned by that window's parent.
HWND ownerFor(HWND window) { return window ? GetParent(window) : nullptr; }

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

QV_EXPORT BOOL ShowPaperOutDlg(StatusDlgInfo* record) noexcept { return launch(record, qv::ui::StatusDialog::paperOut); }
QV_EXPORT BOOL ShowPaperOut2Dlg(StatusDlgInfo* record) noexcept {
  return launch(record, qv::ui::StatusDialog::rearTrayPaperOut);
}
QV_EXPORT BOOL ShowPaperJamDlg(StatusDlgInfo* record) noexcept { return launch(record, qv::ui::StatusDialog::paperJam); }
QV_EXPORT BOOL ShowCancelPrintDlg(StatusDlgInfo* record) noexcept { return launch(record, qv::ui::StatusDialog::cancel); }
QV_EXPORT BOOL ShowPrintingFailureDlg(StatusDlgInfo* record) noexcept {
  return launch(record, qv::ui::StatusDialog::failure);
}

QV_EXPORT INT CoverOpenDialog(HWND window, LPCWSTR printer) noexcept {
  return instruction(qv::ui::InstructionDialog::coverOpen, ownerFor(window), printer, nullptr);
}
QV_EXPORT INT PrinterNotAttachedDialog(HWND window, LPCWSTR printer) noexcept {
  return instruction(qv::ui::InstructionDialog::notAttached, ownerFor(window), printer, nullptr);
}
QV_EXPORT INT ShowCommNotAvailDlg(HWND window, LPCWSTR printer) noexcept {
  return instruction(qv::ui::InstructionDialog::commNotAvailable, ownerFor(window), printer, nullptr);
}
QV_EXPORT INT PopupManualDialog(LPCWSTR printer, HANDLE handle) noexcept {
  return instruction(qv::ui::InstructionDialog::manualFeed, nullptr, printer, handle);
}
QV_EXPORT INT PopupBannerDialog(LPCWSTR printer, HANDLE handle) noexcept {
  return instruction(qv::ui::InstructionDialog::banner, nullptr, printer, handle);
}

QV_EXPORT BOOL InkLowWarningDialog(LPWSTR printer) noexcept {
  return guarded(BOOL{FALSE}, [&] {
    return qv::ui::inkLowWarningDialog(uiModule(), printer);
  });
}

QV_EXPORT INT WispPopupDialog(DWORD type, LPVOID parameter, StatusDlgInfo* record) noexcept {
  return guarded(INT{-1}, [&] { return qv::ui::dispatchPopupDialog(uiModule(), type, parameter, record); });
}

QV_EXPORT BOOL ShowInstallWizard(HWND owner, LPCWSTR printer) noexcept {
  return guarded(BOOL{FALSE}, [&] { return qv::ui::showCartridgeWizard(uiModule(), qv::ui::WizardKind::install, owner, printer); });
}
QV_EXPORT BOOL ShowIdentifyWizard(HWND owner, LPCWSTR printer) noexcept {
  return guarded(BOOL{FALSE}, [&] { return qv::ui::showCartridgeWizard(uiModule(), qv::ui::WizardKind::identify, owner, printer); });
}
QV_EXPORT BOOL StartPostInstall(LPWSTR printer) noexcept { return ShowIdentifyWizard(nullptr, printer); }
QV_EXPORT void OEMStartVendorSetup(HWND, HINSTANCE, LPSTR commandLine, INT) noexcept {
  guarded(0, [&] {
    qv::ui::startVendorSetup(uiModule(), commandLine);
    return 0;
  });
}
QV_EXPORT BOOL ResetInkLevels(LPCWSTR printer, DWORD type) noexcept {
  return guarded(BOOL{FALSE}, [&] { return qv::ui::ResetInkLevels(uiModule(), printer, type); });
}
QV_EXPORT INT PreInstall(LPCWSTR printer) noexcept {
  return guarded(INT{-1}, [&] { return qv::ui::ShowSetupPrompt(uiModule(), nullptr, printer); });
}

#ifdef QV_UI_FEATURE_SWITCHES
QV_EXPORT BOOL IsFeatureSupported(DWORD feature) noexcept { return uiModule().profile.isFeatureSupported(feature); }
QV_EXPORT DWORD GetDeviceID() noexcept { return rules().deviceId; }
QV_EXPORT void GetCartridgeCaps(DWORD* left, DWORD* right) noexcept {
  if (left) *left = rules().leftSlotCaps;
  if (right) *right = rules().rightSlotCaps;
}
#endif
