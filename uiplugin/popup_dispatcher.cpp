// The dialog dispatcher: one table from type numbers to the dialogs they
// open; a type without a dialog answers −1.
#include <optional>

#include "platform/lasterror.h"
#include "uiplugin/cartridge_wizard.h"
#include "uiplugin/head_alignment.h"
#include "uiplugin/ink_low_warning.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/setup_prompt.h"
#include "uiplugin/status_dialogs.h"

namespace qv::ui {
namespace {

// A modal dialog of no owner whose parameter is the printer name.
using PrinterDialog = INT (*)(const UiModule& ui, HWND owner, LPCWSTR printer);

INT installWizard(const UiModule& ui, HWND owner, LPCWSTR printer) {
  return showCartridgeWizard(ui, WizardKind::install, owner, printer);
}
INT identifyWizard(const UiModule& ui, HWND owner, LPCWSTR printer) {
  return showCartridgeWizard(ui, WizardKind::identify, owner, printer);
}
INT setupPrompt(const UiModule& ui, HWND owner, LPCWSTR printer) { return ShowSetupPrompt(ui, owner, printer); }
// The warning the store holds, as the ink-low check's own dialog thread shows it.
INT inkLowDialog(const UiModule& ui, HWND, LPCWSTR printer) { return static_cast<INT>(showInkLowDialog(ui, printer)); }

struct PopupEntry {
  std::optional<StatusDialog> status;            // run on the caller's thread with the record
  std::optional<InstructionDialog> instruction;  // modal, no owner, the parameter is the printer name
  PrinterDialog printerDialog = nullptr;
  bool calibration = false;                      // the same, for a printer with a paper-type sensor
};

// Indexed by type number.
const PopupEntry kPopups[] = {
    {{}, {}, installWizard},                   // 0
    {{}, {}, showAlignmentStart},              // 1
    {{}, {}, showManualAlignmentValues},       // 2
    {{}, {}, showAutoAlignmentDone},           // 3 automatic alignment notice
    {},                                        // 4 no dialog
    {{}, {}, nullptr, true},                   // 5 paper-type sensor calibration
    {{}, {}, inkLowDialog},                    // 6 ink-low warning
    {{}, {}, setupPrompt},                     // 7
    {{}, InstructionDialog::manualFeed},       // 8
    {{}, InstructionDialog::banner},           // 9
    {{}, {}, identifyWizard},                  // 10
    {StatusDialog::cancel, {}},                // 11
    {StatusDialog::paperOut, {}},              // 12
    {StatusDialog::rearTrayPaperOut, {}},      // 13
    {StatusDialog::paperJam, {}},              // 14
    {{}, InstructionDialog::coverOpen},        // 15
    {{}, InstructionDialog::notAttached},      // 16
    {StatusDialog::failure, {}},               // 17
    {{}, InstructionDialog::commNotAvailable}, // 18
};

// The sensor is a numbered feature where the model has feature switches.
bool offersCalibration(const UiModule& ui) {
  const UiRules& r = ui.profile.rules();
  return r.hasFeatureSwitches ? ui.profile.isFeatureSupported(FEATURE_PAPER_SENSOR) : r.sensesPaperType;
}

}  // namespace

INT dispatchPopupDialog(const UiModule& ui, DWORD type, LPVOID parameter, StatusDlgInfo* record) {
  if (type >= std::size(kPopups)) return -1;
  const PopupEntry& entry = kPopups[type];
  if (entry.status) {
    if (!record) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    return static_cast<INT>(runStatusDialog(ui, *record, *entry.status));
  }
  if (entry.calibration) {
    const auto* printer = static_cast<LPCWSTR>(parameter);
    if (!printer || !offersCalibration(ui)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    return static_cast<INT>(runCalibrationDialog(ui, nullptr, calibrationStringsFor(ui, printer)));
  }
  if (entry.instruction || entry.printerDialog) {
    const auto* printer = static_cast<LPCWSTR>(parameter);
    if (!printer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    if (entry.printerDialog) return entry.printerDialog(ui, nullptr, printer);
    return runInstructionDialog(ui, *entry.instruction, nullptr, printer, nullptr);
  }
  return -1;
}

}  // namespace qv::ui
