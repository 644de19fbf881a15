// The "Cartridge Maintenance" page: the slots' gauges and names, and the
// buttons that change cartridges, clean, align and order supplies. With the
// bidirectional link the printer is asked who it is (and, for cleaning and
// alignment, whether a cartridge was changed) before an action starts.
#include "uiplugin/maintenance_page.h"

#include <array>
#include <string>

#include "cartridge_ink.h"
#include "drvcommon/bidi_session.h"
#include "drvcommon/spooler_info.h"
#include "order_supplies.h"
#include "platform/dialogs.h"
#include "platform/spooler.h"
#include "uiplugin/maintenance_actions.h"
#include "uiplugin/status_dialogs.h"
#include "wait_cursor.h"
#include "wizard_printer.h"

namespace qv::ui {
namespace {

constexpr INT kInstallButton = 1002;
constexpr INT kAlignButton = 1003;
constexpr INT kCleanButton = 1005;

constexpr UINT kBusyString = 52;
constexpr UINT kCleanErrorString = 6;
constexpr UINT kAlignErrorString = 8;

constexpr WORD kLeftChangedField = 0x0104;
constexpr WORD kRightChangedField = 0x0204;
constexpr WORD kLeftChangedFieldReported = 0x0102;
constexpr WORD kRightChangedFieldReported = 0x0202;

constexpr BYTE kOneAttributeQuery[] = {3, 0x81, 0x00, 0x02};
constexpr BYTE kAllAttributesQuery[] = {3, 0x81, 0x00, 0xFF};

enum class PageAction { install, clean, align };

std::u16string printerOf(HWND page) {
  std::array<WCHAR, MAX_PATH + 1> name{};
  GetDlgItemTextW(page, kLeftGauge, name.data(), static_cast<INT>(name.size()));
  return name.data();
}

void tell(const UiModule& ui, HWND page, UINT text, const std::u16string& caption, UINT type, INT* answer = nullptr) {
  const INT a = MessageBoxW(page, loadUiString(ui, text).c_str(), caption.c_str(), type);
  if (answer) *answer = a;
}

// Reading this printer-data value makes the spooler load the port's monitor.
void loadLanguageMonitor(const std::u16string& printer) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, &access)) return;
  std::u16string value = u"Load Language Monitor";
  DWORD type = 0, needed = 0;
  BYTE data[sizeof(DWORD)] = {};
  GetPrinterDataW(handle, value.data(), &type, data, sizeof data, &needed);
  ClosePrinter(handle);
}

// The printer's reply to the action's query; false when the action ends
// here (the user was told why).
bool askPrinter(const UiModule& ui, HWND page, const std::u16string& printer, PageAction action,
                drv::BidiPacket& reply) {
  const bool install = action == PageAction::install;
  const UINT errorString = action == PageAction::clean ? kCleanErrorString : kAlignErrorString;
  bool monitorLoaded = false;
  for (;;) {
    drv::BidiSession session(ui.handle);
    session.InitFromName(printer.c_str());
    drv::BidiPacket request;
    request.BuildHeader(drv::kClassHost | drv::kClassReplyExpected, drv::kCommandAttributes,
                        install ? std::span<const BYTE>(kOneAttributeQuery) : std::span<const BYTE>(kAllAttributesQuery));
    if (install) {
      const BYTE id[] = {static_cast<BYTE>(kFieldProductId >> 8), static_cast<BYTE>(kFieldProductId)};
      request.AppendBytes(id, sizeof id);
    }
    reply.Clear();
    DWORD result = 0;
    {
      WaitCursor wait;
      session.Query(request, reply, &result);
    }
    switch (result) {
      case drv::PIPE_NO_COMM:
        if (runInstructionDialog(ui, InstructionDialog::commNotAvailable, page, printer.c_str(), nullptr) == IDOK)
          continue;
        return false;
      case drv::PIPE_BUSY:
      case drv::PIPE_NO_REPLY: {
        tell(ui, page, kBusyString, printer, MB_OK);
        if (install) return false;
        INT answer = 0;
        const std::u16string caption = loadUiString(ui, errorString);
        tell(ui, page, errorString, caption, MB_RETRYCANCEL, &answer);
        if (answer == IDRETRY) continue;
        return false;
      }
      case drv::PIPE_FAILED:
        if (install) return true;
        tell(ui, page, errorString, loadUiString(ui, errorString), MB_OK);
        return false;
      case drv::PIPE_ABSENT:
        if (!monitorLoaded) {
          monitorLoaded = true;
          loadLanguageMonitor(printer);
          continue;
        }
        return true;
      default:
        return true;
    }
  }
}

bool isOurPrinter(const UiModule& ui, const drv::BidiPacket& reply) {
  return reply.GetFieldValue(kFieldProductId, drv::kNoFieldValue) == ui.profile.rules().deviceId;
}

// AlignNeed from the printer's cartridge-changed flags when it is not set
// yet; the value the action goes on with.
DWORD alignNeedAfter(const UiModule& ui, const std::u16string& printer, const drv::BidiPacket& reply) {
  DWORD need = 0;
  drv::ReadAlignNeed(printer.c_str(), nullptr, &need);
  if (need != 0) return need;
  const bool reported = ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY);
  const WORD left = reported ? kLeftChangedFieldReported : kLeftChangedField;
  const WORD right = reported ? kRightChangedFieldReported : kRightChangedField;
  need = reply.GetFieldValue(left, 0) != 0 || reply.GetFieldValue(right, 0) != 0 ? 1 : 0;
  drv::WriteAlignNeed(printer.c_str(), nullptr, need);
  if (reported) {
    drv::WriteCartridgeCodes(ui.profile.cartridges(), printer.c_str(), nullptr, reply.GetFieldValue(kFieldFirstCode, 0),
                             reply.GetFieldValue(kFieldSecondCode, 0));
  }
  return need;
}

void wizardThenRepaint(const UiModule& ui, HWND page, const std::u16string& printer) {
  runCartridgeWizard(ui, page, printer.c_str());
  InvalidateRect(page, nullptr, TRUE);
}

void runAction(const UiModule& ui, HWND page, PageAction action) {
  const std::u16string printer = printerOf(page);
  const bool viaPrinter = ui.profile.rules().hasFeatureSwitches && drv::IsBidiEnabled(printer.c_str(), nullptr);
  if (!viaPrinter) {
    if (action == PageAction::install) wizardThenRepaint(ui, page, printer);
    else if (action == PageAction::clean) runNozzleCleaning(ui, page, printer.c_str());
    else runAlignmentStart(ui, page, printer.c_str());
    return;
  }
  drv::BidiPacket reply;
  if (!askPrinter(ui, page, printer, action, reply)) return;
  if (!isOurPrinter(ui, reply)) {
    runInstructionDialog(ui, InstructionDialog::notAttached, page, printer.c_str(), nullptr);
    return;
  }
  if (action == PageAction::install || alignNeedAfter(ui, printer, reply) != 0) {
    wizardThenRepaint(ui, page, printer);
    return;
  }
  if (action == PageAction::clean) runNozzleCleaning(ui, page, printer.c_str());
  else runAlignmentStart(ui, page, printer.c_str());
}

void showSlots(HWND page, bool shown) {
  for (INT id : {kInstallButton, kAlignButton}) EnableWindow(GetDlgItem(page, id), shown);
  for (INT id : {kLeftLabel, kLeftName, kLeftGauge, kRightLabel, kRightName, kRightGauge})
    ShowWindow(GetDlgItem(page, id), shown ? SW_SHOW : SW_HIDE);
}

void initialise(const UiModule& ui, HWND page, LPARAM parameter) {
  const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(parameter);
  const auto* printer = record ? reinterpret_cast<LPCWSTR>(record->lParam) : nullptr;
  SetDlgItemTextW(page, kLeftGauge, printer ? printer : u"");
  if (!BrowserInstalled()) EnableWindow(GetDlgItem(page, kOrderSuppliesButton), FALSE);
  if (!printer || drv::IsRemoteOrNetworkPrinter(printer, nullptr)) {
    EnableWindow(GetDlgItem(page, kInstallButton), FALSE);
    EnableWindow(GetDlgItem(page, kAlignButton), FALSE);
  }
  hideMissingSlot(ui.profile.rules(), page);
  if (printer) setCartridgeLabels(ui, page, printer);
}

}  // namespace

INT_PTR maintenancePageProc(const UiModule& ui, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(ui, page, lParam);
      return TRUE;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
      // Only a model whose capacities come from the printer follows the link here.
      if (!notice || notice->code != PSN_SETACTIVE || !ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY))
        return FALSE;
      showSlots(page, drv::IsBidiEnabled(printerOf(page).c_str(), nullptr) != FALSE);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || (item->CtlID != kLeftGauge && item->CtlID != kRightGauge)) return FALSE;
      if (item->itemAction != ODA_DRAWENTIRE || !item->hDC) return FALSE;
      paintInkGauge(ui, page, printerOf(page).c_str(), static_cast<INT>(item->CtlID), item->hDC, item->rcItem);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case kInstallButton: runAction(ui, page, PageAction::install); return TRUE;
        case kCleanButton: runAction(ui, page, PageAction::clean); return TRUE;
        case kAlignButton: runAction(ui, page, PageAction::align); return TRUE;
        case kOrderSuppliesButton: OrderSupplies(printerOf(page).c_str()); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace qv::ui
