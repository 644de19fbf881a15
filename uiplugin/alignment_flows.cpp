// The head alignment's flows: the start dialog, the manual alignment (its
// page, then the dialog where the user types the darkest arrows' numbers)
// and the printer's own automatic alignment.
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "drvcommon/bidi_session.h"
#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/dialogs.h"
#include "maintenance_route.h"
#include "dialog_looks.h"
#include "option_item_parts.h"
#include "platform/gdi.h"
#include "uiplugin/dialog_paint.h"
#include "uiplugin/head_alignment.h"
#include "uiplugin/maintenance_actions.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/status_dialogs.h"
#include "wait_cursor.h"
#include "wizard_printer.h"

namespace qv::ui {
namespace {

constexpr DWORD kEmptySlotCapsBit = 1;
constexpr DWORD kResumeJobs = 2;

// Start dialog.
constexpr INT kStartHeader = 1077;
constexpr INT kStartPicture = 1087;
constexpr INT kAutoCheck = 1096;
constexpr UINT kStartTitle = 26;
constexpr UINT kStartLine = 27;

// Value dialog.
constexpr INT kValuesHeader = 1073;
constexpr UINT kValuesTitle = 73;
constexpr UINT kValuesLine = 74;
constexpr INT kValueFieldChars = 2;

struct ValueGroup {
  INT box, label, field, scroll, picture;
};
constexpr std::array<ValueGroup, drv::kMaxAlignValues> kGroups{{
    {1035, 1014, 1009, 1012, 1041},
    {1036, 1016, 1017, 1018, 1042},
    {1037, 1028, 1019, 1020, 1044},
    {1038, 1030, 1021, 1022, 1046},
    {1039, 1032, 1023, 1024, 1048},
    {1040, 1034, 1025, 1026, 1050},
}};

// The pictures of the two resource numberings.
struct AlignPictures {
  WORD start;
  WORD first, firstColour;   // position 0; the colour-only pair's own
  WORD second;               // position 1
  WORD third, thirdPhoto;    // position 2; with photo on the right
  WORD fourth, fourthPhoto;  // position 3
  WORD fifth, sixth;         // positions 4 and 5; none with photo
};
constexpr AlignPictures kPicturesA{250, 202, 251, 208, 205, 207, 206, 204, 207, 204};
constexpr AlignPictures kPicturesB{156, 103, 157, 112, 109, 111, 110, 108, 111, 108};

const AlignPictures& picturesOf(const UiRules& rules) {
  return rules.hasFeatureSwitches ? kPicturesA : kPicturesB;
}

bool switches(const UiModule& ui) { return ui.profile.rules().hasFeatureSwitches; }
bool feature(const UiModule& ui, DWORD number) { return ui.profile.isFeatureSupported(number); }

std::u16string_view manualFile(const UiModule& ui, DWORD combination) {
  switch (combination) {
    case drv::kComboCMY: return kAlignCmyFile;
    case drv::kComboCMYK: return kAlignCmykFile;
    case drv::kComboCMYKcm: return kAlignPhotoFile;
    case drv::kComboAltCMYK: return switches(ui) ? kAlignPhotoFile : kAlignKFile;
    default: return kAlignKFile;
  }
}

std::u16string_view automaticFile(const UiModule& ui, DWORD combination) {
  if (!switches(ui)) return combination == drv::kComboCMYKcm ? kAutoAlignPhotoFile : kAutoAlignFile;
  switch (combination) {
    case drv::kComboCMY: return kAutoAlignColourFile;
    case drv::kComboCMYK:
    case drv::kComboAltCMYK: return kAutoAlignFile;
    case drv::kComboCMYKcm: return kAutoAlignPhotoFile;
    default: return kAutoAlignKFile;
  }
}

void clearPending(LPCWSTR printer, bool defaults) {
  drv::WriteAlignNeed(printer, nullptr, 0);
  if (defaults) drv::WritePrinterValue(printer, nullptr, u"UseDefaultValues", 0);
}

void resumeJobsIfBidi(LPCWSTR printer) {
  if (drv::IsBidiEnabled(printer, nullptr)) drv::PauseResumeJobs(printer, kResumeJobs);
}

bool askRetry(const UiModule& ui, HWND owner) {
  const std::u16string text = loadString(ui.handle, kStringAligningError);
  return MessageBoxW(owner, text.c_str(), text.c_str(), MB_RETRYCANCEL) == IDRETRY;
}

enum class Checked { go, stop };

// The product identifier and the printer's state before a send through the
// monitor. A foreign printer leaves everything as it was; a refused state
// check ends the pending alignment and lets the paused jobs go.
Checked checkPrinter(const UiModule& ui, HWND owner, LPCWSTR printer) {
  DWORD id = drv::kNoFieldValue;
  drv::QueryStatusField(ui.handle, printer, nullptr, kFieldProductId, &id);
  if (id != drv::kNoFieldValue && id != ui.profile.rules().deviceId) {
    runInstructionDialog(ui, InstructionDialog::notAttached, owner, printer, nullptr);
    return Checked::stop;
  }
  if (!PrinterStatusCheck(ui, printer, owner)) {
    drv::WriteAlignNeed(printer, nullptr, 0);
    drv::PauseResumeJobs(printer, kResumeJobs);
    return Checked::stop;
  }
  return Checked::go;
}

// Until the cartridges fit their slots: the printer's codes are read again
// at every Retry. False when the user cancelled.
bool cartridgesFit(const UiModule& ui, HWND owner, LPCWSTR printer) {
  RefreshPrinterStatus(ui, printer, nullptr);
  for (;;) {
    const INT answer = CheckCartridgeCompatibility(ui, printer, nullptr, owner);
    if (answer != IDRETRY) return answer != IDCANCEL;
    DWORD right = drv::kNoFieldValue, left = drv::kNoFieldValue;
    drv::QueryStatusField(ui.handle, printer, nullptr, kFieldSecondCode, &right);
    drv::QueryStatusField(ui.handle, printer, nullptr, kFieldFirstCode, &left);
    if (right != drv::kNoFieldValue && left != drv::kNoFieldValue)
      drv::WriteCartridgeCodes(ui.profile.cartridges(), printer, nullptr, left, right);
  }
}

// ---- the value dialog -------------------------------------------------

struct ValuesContext {
  const UiModule* ui = nullptr;
  std::u16string printer;
  Cartridges cartridges;
};

WORD valuePicture(const AlignPictures& p, const Cartridges& c, size_t position) {
  const bool photo = c.right == drv::kCartPhoto;
  switch (position) {
    case 0: return c.combination == drv::kComboCMY ? p.firstColour : p.first;
    case 1: return p.second;
    case 2: return photo ? p.thirdPhoto : p.third;
    case 3: return photo ? p.fourthPhoto : p.fourth;
    case 4: return photo ? 0 : p.fifth;
    default: return photo ? 0 : p.sixth;
  }
}

// A plain copy of the bitmap stretched over the item.
void paintStretched(HMODULE module, const DRAWITEMSTRUCT* item, WORD bitmapId) {
  if (!item || !item->hDC || !bitmapId) return;
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  BITMAP size{};
  GetObjectW(bitmap, sizeof size, &size);
  HDC source = CreateCompatibleDC(item->hDC);
  HGDIOBJ previous = SelectObject(source, bitmap);
  const RECT& r = item->rcItem;
  StretchBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, size.bmWidth, size.bmHeight,
             SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
}

void showNumber(HWND dialog, INT field, LONG value) {
  std::array<char, 16> digits{};
  const int n = std::snprintf(digits.data(), digits.size(), "%d", static_cast<int>(value));
  std::array<WCHAR, 16> text{};
  for (int i = 0; i < n; ++i) text[static_cast<size_t>(i)] = static_cast<WCHAR>(digits[static_cast<size_t>(i)]);
  SetDlgItemTextW(dialog, field, text.data());
}

void endValues(HWND dialog, const ValuesContext& c, INT result, bool clearDefaults) {
  clearPending(c.printer.c_str(), clearDefaults);
  if (switches(*c.ui)) resumeJobsIfBidi(c.printer.c_str());
  EndDialog(dialog, result);
}

// Stores the typed values and sends them; true when the printer got them.
bool storeAndSend(HWND dialog, const ValuesContext& c) {
  const UiModule& ui = *c.ui;
  std::array<LONG, drv::kMaxAlignValues> values{};
  for (size_t k = 0; k < kGroups.size(); ++k)
    values[k] = clampAlignField(ui.profile.rules(), dialog, kGroups[k].field, c.cartridges.combination,
                                static_cast<DWORD>(k));
  const LPCWSTR printer = c.printer.c_str();
  drv::WriteAlignValues(ui.profile, printer, nullptr, values.data());
  const bool bidi = ui.profile.rules().sendsCartridgeData && takesMonitorRoute(ui, printer);
  const bool sent = (bidi ? SendAlignmentValuesBidi(ui, printer) : SendAlignmentValues(ui, printer)) != FALSE;
  // The page's send already cleared the mark; values the printer did not
  // take (its monitor still busy with the page) go with the next job's check.
  if (!sent) drv::WritePrinterValue(printer, nullptr, u"UseDefaultValues", 1);
  return sent;
}

INT_PTR valuesProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<ValuesContext*>(lParam);
    if (!c) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SetWindowTextW(dialog, c->printer.c_str());
    bringForward(dialog);
    std::array<LONG, drv::kMaxAlignValues> values{};
    drv::ReadAlignValues(c->ui->profile, c->printer.c_str(), nullptr, values.data());
    for (size_t k = 0; k < kGroups.size(); ++k) {
      const ValueGroup& g = kGroups[k];
      if (k < c->cartridges.count) {
        for (INT id : {g.box, g.label, g.field, g.scroll, g.picture})
          if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, SW_SHOW);
        showNumber(dialog, g.field, values[k]);
      }
      SendDlgItemMessageW(dialog, g.field, EM_LIMITTEXT, kValueFieldChars, 0);
    }
    SendDlgItemMessageW(dialog, kGroups[0].field, EM_SETSEL, 0, -1);
    return TRUE;
  }
  auto* c = reinterpret_cast<ValuesContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!c) return FALSE;
  const UiRules& rules = c->ui->profile.rules();
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlID == static_cast<UINT>(kValuesHeader)) {
        const UINT texts[] = {kValuesTitle, kValuesLine, 0};
        paintDialogHeader(c->ui->handle, item, rules.resources.headerBitmap, texts);
        return TRUE;
      }
      for (size_t k = 0; k < kGroups.size(); ++k) {
        if (item->CtlID != static_cast<UINT>(kGroups[k].picture)) continue;
        paintStretched(c->ui->handle, item, valuePicture(picturesOf(rules), c->cartridges, k));
        return TRUE;
      }
      return FALSE;
    }
    case WM_VSCROLL: {
      const INT scroll = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      for (size_t k = 0; k < kGroups.size(); ++k) {
        if (kGroups[k].scroll != scroll) continue;
        const INT value = clampAlignField(rules, dialog, kGroups[k].field, c->cartridges.combination,
                                          static_cast<DWORD>(k));
        stepAlignField(dialog, LOWORD(wParam), kGroups[k].field, value);
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
      endValues(dialog, *c, IDCANCEL, true);
      return TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (HIWORD(wParam) == EN_CHANGE) {
        for (size_t k = 0; k < kGroups.size(); ++k)
          if (kGroups[k].field == id)
            clampAlignField(rules, dialog, id, c->cartridges.combination, static_cast<DWORD>(k));
        return TRUE;
      }
      if (id == IDOK) {
        // The printer keeps using its defaults until it has the values.
        const bool sent = storeAndSend(dialog, *c);
        endValues(dialog, *c, IDOK, sent);
        return TRUE;
      }
      if (id == IDCANCEL) {
        endValues(dialog, *c, IDCANCEL, true);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- the start dialog -------------------------------------------------

struct StartContext {
  const UiModule* ui = nullptr;
  std::u16string printer;
  bool automatic = false;  // what Continue chose
};

void initStart(HWND dialog, const StartContext& c) {
  const UiModule& ui = *c.ui;
  const LPCWSTR printer = c.printer.c_str();
  HWND check = GetDlgItem(dialog, kAutoCheck);
  if (!switches(ui)) {
    if (drv::IsBidiUsable(printer, nullptr) && ui.profile.rules().offersAutoAlignment)
      CheckDlgButton(dialog, kAutoCheck, BST_CHECKED);
    else if (check)
      ShowWindow(check, SW_HIDE);
    bringForward(dialog);
    return;
  }
  const bool bidiFeature = feature(ui, FEATURE_BIDI);
  const bool bidi = drv::IsBidiEnabled(printer, nullptr) != FALSE;
  if (bidiFeature) {
    if (bidi)
      CheckDlgButton(dialog, kAutoCheck, BST_CHECKED);
    else if (check)
      ShowWindow(check, SW_HIDE);
    const Cartridges k = readCartridges(ui, printer);
    const UiRules& r = ui.profile.rules();
    const bool mayBeEmpty = ((r.leftSlotCaps | r.rightSlotCaps) & kEmptySlotCapsBit) != 0;
    const bool blocked = mayBeEmpty ? (k.left == 0 && k.right == 0) : (k.left == 0 || k.right == 0);
    if (blocked) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  }
  bringForward(dialog);
  if (bidiFeature && bidi && (!feature(ui, FEATURE_AUTO_ALIGN) || feature(ui, FEATURE_ALIGN_CHOICE)) && check)
    ShowWindow(check, SW_HIDE);
}

bool continuesAutomatically(HWND dialog, const StartContext& c) {
  const UiModule& ui = *c.ui;
  const bool checked = IsDlgButtonChecked(dialog, kAutoCheck) == BST_CHECKED;
  if (!switches(ui)) return ui.profile.rules().offersAutoAlignment && checked;
  if (!feature(ui, FEATURE_AUTO_ALIGN) || !feature(ui, FEATURE_BIDI) || !drv::IsBidiEnabled(c.printer.c_str(), nullptr))
    return false;
  return feature(ui, FEATURE_ALIGN_CHOICE) || checked;
}

INT_PTR startProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<StartContext*>(lParam);
    if (!c) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SetWindowTextW(dialog, c->printer.c_str());
    initStart(dialog, *c);
    return TRUE;
  }
  auto* c = reinterpret_cast<StartContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!c) return FALSE;
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!item) return FALSE;
    const UiRules& rules = c->ui->profile.rules();
    if (item->CtlID == static_cast<UINT>(kStartPicture)) {
      paintPictureItem(c->ui->handle, item, picturesOf(rules).start);
      return TRUE;
    }
    if (item->CtlID == static_cast<UINT>(kStartHeader)) {
      const UINT texts[] = {kStartTitle, kStartLine, 0};
      paintDialogHeader(c->ui->handle, item, rules.resources.headerBitmap, texts);
      return TRUE;
    }
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const WORD command = LOWORD(wParam);
  if (command == IDOK) {
    c->automatic = continuesAutomatically(dialog, *c);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (command == IDCANCEL) {
    const LPCWSTR printer = c->printer.c_str();
    clearPending(printer, true);
    if (switches(*c->ui)) resumeJobsIfBidi(printer);
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT showManualAlignmentValues(const UiModule& ui, HWND owner, LPCWSTR printer) {
  if (!printer) return -1;
  ValuesContext c;
  c.ui = &ui;
  c.printer = printer;
  c.cartridges = readCartridges(ui, printer);
  return static_cast<INT>(DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(ui.profile.rules().resources.manualAlignDialog),
                                          owner, valuesProcedure, reinterpret_cast<LPARAM>(&c)));
}

namespace {

enum class PageSend { sent, failed, stopped };

// One attempt at sending the alignment file of the cartridges in place,
// under the wait cursor; on the monitor route the printer is checked first.
PageSend sendAlignmentFile(const UiModule& ui, HWND owner, LPCWSTR printer, bool automatic) {
  std::optional<WaitCursor> wait;
  if (switches(ui)) wait.emplace();
  const DWORD combination = readCartridges(ui, printer).combination;
  std::array<WCHAR, kCommandPathChars> path{};
  const std::u16string_view file = automatic ? automaticFile(ui, combination) : manualFile(ui, combination);
  if (!commandFilePath(ui, file, path.data())) return PageSend::failed;
  if (!takesMonitorRoute(ui, printer))
    return SendFileAsRawJob(printer, path.data(), nullptr) ? PageSend::sent : PageSend::failed;
  if (switches(ui)) {
    if (checkPrinter(ui, owner, printer) == Checked::stop) return PageSend::stopped;
    if (automatic && feature(ui, FEATURE_ALIGN_CHOICE) && !cartridgesFit(ui, owner, printer)) return PageSend::stopped;
  }
  return SendFileToMonitor(ui, printer, path.data()) ? PageSend::sent : PageSend::failed;
}

// Sends until it goes or the user gives up at the Retry box; true once sent.
bool sendAlignmentFileWithRetry(const UiModule& ui, HWND owner, LPCWSTR printer, bool automatic) {
  for (;;) {
    switch (sendAlignmentFile(ui, owner, printer, automatic)) {
      case PageSend::sent: return true;
      case PageSend::stopped: return false;
      case PageSend::failed:
        if (!askRetry(ui, owner)) return false;
    }
  }
}

}  // namespace

void ManualAlignment(const UiModule& ui, HWND owner, LPCWSTR printer) {
  if (!sendAlignmentFileWithRetry(ui, owner, printer, false)) return;
  if (switches(ui)) clearPending(printer, true);
  showManualAlignmentValues(ui, owner, printer);
}

void AutomaticAlignment(const UiModule& ui, HWND owner, LPCWSTR printer) {
  if (!sendAlignmentFileWithRetry(ui, owner, printer, true)) return;
  drv::WriteAlignUpdated(printer, nullptr, 0);
  if (switches(ui)) {
    clearPending(printer, true);
    resumeJobsIfBidi(printer);
  }
  showAutoAlignmentDone(ui, owner, printer);
}

INT showAlignmentStart(const UiModule& ui, HWND owner, LPCWSTR printer) {
  if (!printer) return -1;
  StartContext c;
  c.ui = &ui;
  c.printer = printer;
  const INT result =
      static_cast<INT>(DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(ui.profile.rules().resources.alignStartDialog),
                                       owner, startProcedure, reinterpret_cast<LPARAM>(&c)));
  if (result != IDOK) return result;
  if (c.automatic)
    AutomaticAlignment(ui, owner, printer);
  else
    ManualAlignment(ui, owner, printer);
  return result;
}

BOOL ShowAlignmentStartDialog(const UiModule& ui, HWND window, LPCWSTR printer) {
  return showAlignmentStart(ui, window ? GetParent(window) : nullptr, printer) != -1;
}

INT_PTR runAlignmentStart(const UiModule& ui, HWND owner, LPCWSTR printer) {
  return showAlignmentStart(ui, owner, printer);
}

INT_PTR runNozzleCleaning(const UiModule& ui, HWND owner, LPCWSTR printer) {
  CleanNozzles(ui, owner, printer);
  return IDOK;
}

}  // namespace qv::ui
