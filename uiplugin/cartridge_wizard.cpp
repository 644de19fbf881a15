#include "uiplugin/cartridge_wizard.h"

#include <algorithm>
#include <array>

#include "cartridge_ink.h"
#include "dialog_looks.h"
#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/machine/wide.h"
#include "uiplugin/dialog_paint.h"
#include "uiplugin/maintenance_actions.h"
#include "uiplugin/maintenance_jobs.h"
#include "wait_cursor.h"
#include "wizard_printer.h"

namespace qv::ui {
namespace {

using drv::BidiPacket;

// Controls of both wizard dialogs.
constexpr INT kInstallHeader = 1072;
constexpr INT kIdentifyHeader = 1086;
constexpr INT kLeftList = 1043;
constexpr INT kRightList = 1049;
constexpr INT kLeftLabel = 1045;
constexpr INT kRightLabel = 1047;
constexpr INT kLeftNew = 1082;
constexpr INT kLeftUsed = 1083;
constexpr INT kRightNew = 1084;
constexpr INT kRightUsed = 1085;
constexpr INT kLeftMissing = 1102;
constexpr INT kRightMissing = 1103;

// Strings.
constexpr UINT kInstallTitle = 18;
constexpr UINT kInstallLine1 = 19;
constexpr UINT kInstallLine2 = 20;
constexpr UINT kIdentifyTitle = 38;
constexpr UINT kIdentifyLine = 39;
constexpr UINT kInvalidCombination = 40;
constexpr UINT kInsertCartridge = 77;
constexpr UINT kNoCommunication = 87;

constexpr size_t kMaxPrinterNameChars = MAX_PATH;
constexpr size_t kCartridgeTypes = 9;
// The vendor setup of these models gives the printer time to settle after
// the job that led to it was deleted.
constexpr DWORD kVendorSetupWaitMs = 5000;

// The lists' order of kinds; "No Cartridge" is type 0.
constexpr DWORD kListOrder[] = {drv::kCartColour,    drv::kCartColourHigh, drv::kCartColour0,
                                drv::kCartBlack,     drv::kCartBlackHigh,  drv::kCartBlack0,
                                drv::kCartPhoto,     drv::kCartNone,       drv::kCartAltColour};

constexpr DWORD capsBitForList(DWORD type) { return 1u << type; }

struct Slot {
  INT list;
  INT newButton;
  INT usedButton;
  INT missing;
  INT label;
  DWORD SlotTypes::*detected;
  bool left;
};
constexpr Slot kLeft{kLeftList, kLeftNew, kLeftUsed, kLeftMissing, kLeftLabel, &SlotTypes::left, true};
constexpr Slot kRight{kRightList, kRightNew, kRightUsed, kRightMissing, kRightLabel, &SlotTypes::right, false};

// One open wizard. Each dialog has its own: two wizards in one process
// must not see each other's choices.
struct Wizard {
  const UiModule* ui = nullptr;
  WizardKind kind = WizardKind::install;
  HWND owner = nullptr;
  std::u16string printer;
  HWND window = nullptr;
  SlotTypes detected;
  // List position of each CartridgeType in each slot's list; −1: not listed.
  std::array<INT, kCartridgeTypes> leftPosition{};
  std::array<INT, kCartridgeTypes> rightPosition{};
  std::vector<DWORD> leftTypes;
  std::vector<DWORD> rightTypes;
  bool leftNew = true;
  bool rightNew = true;
  DWORD useDefaults = 0;

  const UiModelProfile& profile() const { return ui->profile; }
  const UiRules& rules() const { return ui->profile.rules(); }
  LPCWSTR name() const { return printer.c_str(); }
  bool featureSwitches() const { return rules().hasFeatureSwitches; }
  bool has(Feature f) const { return featureSwitches() && profile().isFeatureSupported(f); }
  bool knownType(DWORD type) const { return type != drv::kCartNone && type != profile().cartridges().unknownType; }
  std::vector<DWORD>& typesOf(const Slot& s) { return s.left ? leftTypes : rightTypes; }
  std::array<INT, kCartridgeTypes>& positionsOf(const Slot& s) { return s.left ? leftPosition : rightPosition; }
  bool& newFlagOf(const Slot& s) { return s.left ? leftNew : rightNew; }
};

Wizard* wizardOf(HWND dialog) { return reinterpret_cast<Wizard*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void warn(const Wizard& w, UINT textId, UINT captionId) {
  const std::u16string text = loadUiString(*w.ui, textId);
  const std::u16string caption = captionId ? loadUiString(*w.ui, captionId) : w.printer;
  MessageBoxW(w.window, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

INT selectionOf(HWND dialog, const Slot& s) {
  return static_cast<INT>(SendDlgItemMessageW(dialog, s.list, CB_GETCURSEL, 0, 0));
}
bool hasSelection(HWND dialog, const Slot& s) { return selectionOf(dialog, s) >= 0; }
void clearSelection(HWND dialog, const Slot& s) {
  SendDlgItemMessageW(dialog, s.list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}
void enableRadios(HWND dialog, const Slot& s, bool enable) {
  EnableWindow(GetDlgItem(dialog, s.newButton), enable);
  EnableWindow(GetDlgItem(dialog, s.usedButton), enable);
}
void enableContinue(HWND dialog, bool enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable); }

// The kind at a list position, through the position table; none for no
// selection or a position no kind holds.
std::optional<DWORD> chosenType(Wizard& w, const Slot& s) {
  const INT at = selectionOf(w.window, s);
  if (at < 0) return std::nullopt;
  const auto& positions = w.positionsOf(s);
  for (DWORD type = 0; type < kCartridgeTypes; ++type)
    if (positions[type] == at) return type;
  return std::nullopt;
}

// Enabling a slot also enables "Continue >": with cartridge detection the
// wizard starts with it disabled, and a slot's list is the only way to a
// choice, so without this no such wizard could ever finish.
void enableSlot(Wizard& w, const Slot& s, bool enable) {
  HWND d = w.window;
  enableRadios(d, s, enable);
  if (enable) {
    ShowWindow(GetDlgItem(d, s.missing), SW_HIDE);
    enableContinue(d, true);
    if (!hasSelection(d, s)) SendDlgItemMessageW(d, s.list, CB_SETCURSEL, 0, 0);
  } else {
    clearSelection(d, s);
    ShowWindow(GetDlgItem(d, s.missing), SW_SHOW);
  }
  InvalidateRect(d, nullptr, TRUE);
}

void fillList(Wizard& w, const Slot& s, DWORD select) {
  HWND d = w.window;
  auto& types = w.typesOf(s);
  auto& positions = w.positionsOf(s);
  types = cartridgeListTypes(w.profile(), s.left);
  positions.fill(-1);
  SendDlgItemMessageW(d, s.list, CB_RESETCONTENT, 0, 0);
  for (DWORD type : types) {
    const std::u16string name = cartridgeName(*w.ui, w.name(), type);
    const LRESULT at = SendDlgItemMessageW(d, s.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (at >= 0) positions[type] = static_cast<INT>(at);
  }
  const INT chosen = select < kCartridgeTypes && positions[select] >= 0 ? positions[select] : 0;
  SendDlgItemMessageW(d, s.list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void setDetected(Wizard& w, DWORD firstCode, DWORD secondCode) {
  w.detected = SetDetectedTypes(w.profile(), firstCode, secondCode);
}

// The printer's two cartridge codes from a full status reply.
std::pair<DWORD, DWORD> reportedCodes(const BidiPacket& reply) {
  return {reply.GetFieldValue(kFieldFirstCode, 0), reply.GetFieldValue(kFieldSecondCode, 0)};
}

void enableSlots(Wizard& w, DWORD firstCode, DWORD secondCode) {
  setDetected(w, firstCode, secondCode);
  enableContinue(w.window, w.detected.left != 0 && w.detected.right != 0);
  enableSlot(w, kLeft, w.detected.left != 0);
  enableSlot(w, kRight, w.detected.right != 0);
}

DWORD resolveDetectedCode(const Wizard& w, DWORD storedType, DWORD reportedCode, DWORD defaultType) {
  const auto& rules = w.profile().cartridges();
  const DWORD reported = drv::CartridgeCodeToType(rules, reportedCode);
  if (reported == drv::kCartNone) return drv::CartridgeTypeToCode(rules, defaultType);
  if (w.useDefaults == 1 && w.knownType(reported) && w.knownType(storedType))
    return drv::CartridgeTypeToCode(rules, storedType);
  return reportedCode;
}

void detectAtStart(Wizard& w, DWORD storedLeft, DWORD storedRight) {
  BidiPacket reply;
  DWORD result = 0;
  if (!queryFullStatus(*w.ui, w.name(), reply, &result)) return;
  auto [first, second] = reportedCodes(reply);
  setDetected(w, first, second);
  if (w.knownType(w.detected.left))
    first = resolveDetectedCode(w, storedLeft, reply.GetFieldValue(kFieldLeftCode, 0), w.rules().defaultLeftType);
  if (w.knownType(w.detected.right))
    second = resolveDetectedCode(w, storedRight, reply.GetFieldValue(kFieldRightCode, 0), w.rules().defaultRightType);
  setDetected(w, first, second);
  fillList(w, kLeft, w.detected.left);
  fillList(w, kRight, w.detected.right);
  enableSlots(w, first, second);
}

BOOL initialise(HWND dialog, Wizard& w) {
  w.window = dialog;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&w));
  SetWindowTextW(dialog, w.name());
  bringForward(dialog);
  ShowWindow(GetDlgItem(dialog, kLeftMissing), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kRightMissing), SW_HIDE);

  const bool detects = w.has(FEATURE_CART_DETECT);
  DWORD storedLeft = 0;
  DWORD storedRight = 0;
  drv::ReadCartridgeTypes(w.name(), nullptr, &storedLeft, &storedRight);
  if (detects) {
    w.detected = {};
    for (INT id : {kLeftNew, kLeftUsed, kRightNew, kRightUsed}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    enableContinue(dialog, false);
  } else {
    w.detected = {storedLeft, storedRight};
  }
  drv::ReadPrinterValue(w.name(), nullptr, u"UseDefaultValues", &w.useDefaults);
  if (w.rules().slotCount == 1)
    for (INT id : {kRightLabel, kRightList, kRightNew, kRightUsed}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);

  fillList(w, kLeft, w.detected.left);
  fillList(w, kRight, w.detected.right);
  if (detects) {
    clearSelection(dialog, kLeft);
    clearSelection(dialog, kRight);
  }
  w.leftNew = w.rightNew = true;
  CheckRadioButton(dialog, kLeftNew, kLeftUsed, kLeftNew);
  CheckRadioButton(dialog, kRightNew, kRightUsed, kRightNew);

  const bool detectsByStatus = w.featureSwitches() ? !detects && talksThroughMonitor(*w.ui, w.name())
                                                   : talksThroughMonitor(*w.ui, w.name());
  if (detectsByStatus) detectAtStart(w, storedLeft, storedRight);
  ShowWindow(dialog, SW_SHOW);
  return TRUE;
}

// Whether a list entry stands for an empty slot, as the model's lists are laid out.
bool choiceIsEmpty(const Wizard& w, const Slot& s, INT index) {
  if (w.has(FEATURE_EMPTY_SECOND) && index == 1) return true;
  return w.has(FEATURE_EMPTY_THIRD) && index == (s.left ? 1 : 2);
}

const Slot& otherOf(const Slot& s) { return s.left ? kRight : kLeft; }

// A choice the printer does not confirm: the slot is emptied again.
void refuseChoice(Wizard& w, const Slot& s) {
  clearSelection(w.window, s);
  enableRadios(w.window, s, false);
  if (!hasSelection(w.window, otherOf(s))) enableContinue(w.window, false);
}

void listChangedA(Wizard& w, const Slot& s) {
  HWND d = w.window;
  const INT index = selectionOf(d, s);
  const bool empty = choiceIsEmpty(w, s, index);
  if (w.knownType(w.detected.*s.detected)) {
    if (empty) {
      if (hasSelection(d, otherOf(s))) enableContinue(d, true);
      enableRadios(d, s, false);
      return;
    }
  } else if (empty) {
    return;
  }
  WaitCursor wait;
  if (talksThroughMonitor(*w.ui, w.name())) {
    BidiPacket reply;
    DWORD result = 0;
    if (queryFullStatus(*w.ui, w.name(), reply, &result)) {
      const auto [first, second] = reportedCodes(reply);
      setDetected(w, first, second);
      const DWORD detected = w.detected.*s.detected;
      bool confirmed = w.knownType(detected);
      if (confirmed && !s.left && w.has(FEATURE_EMPTY_THIRD)) {
        const std::optional<DWORD> chosen = chosenType(w, s);
        const bool blackForPhoto = detected == drv::kCartBlack && chosen == drv::kCartPhoto;
        const bool photoForBlack = detected == drv::kCartPhoto && chosen == drv::kCartBlack;
        confirmed = !blackForPhoto && !photoForBlack;
      }
      if (confirmed) {
        enableSlot(w, s, true);
      } else {
        warn(w, kInsertCartridge, 0);
        refuseChoice(w, s);
      }
      return;
    }
    if (result == kPipeNoCommunication || result == kPipeConnectionLost) {
      warn(w, kNoCommunication, 0);
      clearSelection(d, s);
      enableRadios(d, s, false);
      return;
    }
  }
  DWORD left = 0;
  DWORD right = 0;
  drv::ReadCartridgeTypes(w.name(), nullptr, &left, &right);
  if (left == 0) left = w.rules().defaultLeftType;
  if (right == 0) right = w.rules().defaultRightType;
  if ((s.left ? left : right) != 0) enableSlot(w, s, true);
}

void listChangedB(Wizard& w, const Slot& s) {
  if (w.knownType(w.detected.*s.detected)) return;
  DWORD first = drv::kNoFieldValue;
  DWORD second = drv::kNoFieldValue;
  if (!drv::QueryStatusField(w.ui->handle, w.name(), nullptr, kFieldFirstCode, &first)) return;
  if (!drv::QueryStatusField(w.ui->handle, w.name(), nullptr, kFieldSecondCode, &second)) return;
  enableSlots(w, first, second);
  if (!w.knownType(w.detected.*s.detected)) warn(w, kInsertCartridge, 0);
}

// The printer's own view at "Continue >": false when it refuses the choice.
bool printerAgrees(Wizard& w, DWORD chosenLeft, DWORD chosenRight) {
  if (!w.has(FEATURE_CART_DETECT)) return true;
  DWORD first = drv::kNoFieldValue;
  DWORD second = drv::kNoFieldValue;
  if (!drv::QueryStatusField(w.ui->handle, w.name(), nullptr, kFieldFirstCode, &first)) return true;
  if (!drv::QueryStatusField(w.ui->handle, w.name(), nullptr, kFieldSecondCode, &second)) return true;
  const auto& rules = w.profile().cartridges();
  const DWORD left = drv::CartridgeCodeToType(rules, first);
  const DWORD right = drv::CartridgeCodeToType(rules, second);
  HWND d = w.window;
  if (!w.knownType(left) && !w.knownType(right)) {
    warn(w, kInsertCartridge, 0);
    clearSelection(d, kLeft);
    clearSelection(d, kRight);
    for (INT id : {kLeftNew, kLeftUsed, kRightNew, kRightUsed}) EnableWindow(GetDlgItem(d, id), FALSE);
    if (left == drv::kCartNone && right == drv::kCartNone) enableContinue(d, false);
    return false;
  }
  bool agrees = true;
  for (const auto& [slot, reported, chosen] : {std::tuple{&kLeft, left, chosenLeft}, std::tuple{&kRight, right, chosenRight}}) {
    if (w.knownType(reported) || chosen == drv::kCartNone) continue;
    warn(w, kInvalidCombination, kInvalidCombination);
    clearSelection(d, *slot);
    enableRadios(d, *slot, false);
    agrees = false;
  }
  return agrees;
}

void finish(Wizard& w, DWORD left, DWORD right) {
  const bool bidi = talksThroughMonitor(*w.ui, w.name());
  if (w.featureSwitches()) {
    drv::WriteCartridgeTypes(w.name(), nullptr, left, right);
    drv::WriteAlignNeed(w.name(), nullptr, 1);
  } else {
    drv::WriteAlignNeed(w.name(), nullptr, 1);
    drv::WriteCartridgeTypes(w.name(), nullptr, left, right);
  }
  if (bidi)
    SendCartridgeTypesBidi(*w.ui, w.name());
  else if (w.rules().sendsCartridgeData)
    SendCartridgeTypes(*w.ui, w.name());
  if (w.rightNew) ResetInkLevels(*w.ui, w.name(), right);
  if (w.leftNew) ResetInkLevels(*w.ui, w.name(), left);
  EndDialog(w.window, IDOK);
}

void continuePressed(Wizard& w) {
  const auto& rules = w.profile().cartridges();
  std::optional<DWORD> left = chosenType(w, kLeft);
  std::optional<DWORD> right = chosenType(w, kRight);
  if (!w.featureSwitches()) {
    // An empty list counts as its first entry.
    if (!left && !w.leftTypes.empty()) left = w.leftTypes.front();
    if (!right && !w.rightTypes.empty()) right = w.rightTypes.front();
  }
  if (w.rules().slotCount == 1 && !right) right = drv::kCartNone;
  if (!left || !right || drv::GetCartridgeCombination(rules, *left, *right) == rules.invalidCombination) {
    warn(w, kInvalidCombination, kInvalidCombination);
    return;
  }
  if (w.featureSwitches() && talksThroughMonitor(*w.ui, w.name())) {
    WaitCursor wait;
    if (!printerAgrees(w, *left, *right)) return;
  }
  finish(w, *left, *right);
}

void cancelPressed(Wizard& w) {
  if (w.featureSwitches() && drv::IsBidiEnabled(w.name(), nullptr)) drv::PauseResumeJobs(w.name(), 2);
  EndDialog(w.window, IDCANCEL);
}

INT_PTR drawHeader(const Wizard& w, LPARAM lParam) {
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (!item) return FALSE;
  const INT control = static_cast<INT>(item->CtlID);
  if (control == kInstallHeader) {
    const DWORD texts[] = {kInstallTitle, kInstallLine1, kInstallLine2, 0};
    paintDialogHeader(w.ui->handle, item, w.rules().resources.headerBitmap, texts);
    return TRUE;
  }
  if (control == kIdentifyHeader) {
    const DWORD texts[] = {kIdentifyTitle, kIdentifyLine, 0};
    paintDialogHeader(w.ui->handle, item, w.rules().resources.headerBitmap, texts);
    return TRUE;
  }
  return FALSE;
}

INT_PTR wizardProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* w = reinterpret_cast<Wizard*>(lParam);
    return w ? initialise(dialog, *w) : FALSE;
  }
  Wizard* w = wizardOf(dialog);
  if (!w) return FALSE;
  if (message == WM_DRAWITEM) return drawHeader(*w, lParam);
  if (message != WM_COMMAND) return FALSE;
  const INT control = LOWORD(wParam);
  const WORD notice = HIWORD(wParam);
  if ((control == kLeftList || control == kRightList) && notice == CBN_SELCHANGE) {
    const Slot& s = control == kLeftList ? kLeft : kRight;
    if (!w->featureSwitches())
      listChangedB(*w, s);
    else if (w->has(FEATURE_BIDI))
      listChangedA(*w, s);
    return TRUE;
  }
  if (notice != BN_CLICKED) return FALSE;
  switch (control) {
    case kLeftNew:
    case kLeftUsed: w->leftNew = IsDlgButtonChecked(dialog, kLeftNew) == BST_CHECKED; return TRUE;
    case kRightNew:
    case kRightUsed: w->rightNew = IsDlgButtonChecked(dialog, kRightNew) == BST_CHECKED; return TRUE;
    case IDOK: continuePressed(*w); return TRUE;
    case IDCANCEL: cancelPressed(*w); return TRUE;
    default: return FALSE;
  }
}

WORD wizardDialogId(const UiRules& rules, WizardKind kind) {
  return kind == WizardKind::install ? rules.resources.cartridgeWizard : rules.resources.cartridgeIdWizard;
}

bool boundedName(LPCWSTR printer, std::u16string* out) {
  if (!printer) return false;
  size_t n = 0;
  while (n <= kMaxPrinterNameChars && printer[n]) ++n;
  if (n == 0 || n > kMaxPrinterNameChars) return false;
  out->assign(printer, n);
  return true;
}

}  // namespace

SlotTypes SetDetectedTypes(const UiModelProfile& profile, DWORD firstCode, DWORD secondCode) {
  const auto& rules = profile.cartridges();
  const DWORD first = drv::CartridgeCodeToType(rules, firstCode);
  const DWORD second = drv::CartridgeCodeToType(rules, secondCode);
  const DWORD blackCaps = capsBitForList(drv::kCartBlack) | capsBitForList(drv::kCartBlackHigh);
  if (profile.rules().leftSlotCaps & blackCaps) return {second, first};
  return {first, second};
}

std::vector<DWORD> cartridgeListTypes(const UiModelProfile& profile, bool leftSlot) {
  const DWORD caps = leftSlot ? profile.rules().leftSlotCaps : profile.rules().rightSlotCaps;
  const auto& kinds = profile.cartridges().kinds;
  std::vector<DWORD> types;
  for (DWORD type : kListOrder) {
    const bool known = std::any_of(kinds.begin(), kinds.end(), [&](const drv::CartridgeKind& k) { return k.type == type; });
    if (known && (caps & capsBitForList(type))) types.push_back(type);
  }
  return types;
}

BOOL ResetInkLevels(const UiModule& ui, LPCWSTR printer, DWORD type) {
  const auto& rules = ui.profile.cartridges();
  std::array<LONG, 32> levels{};
  if (rules.inkLevelNames.size() > levels.size()) return FALSE;
  if (!drv::ReadInkLevels(rules, printer, nullptr, levels.data())) return FALSE;
  static constexpr std::array<std::u16string_view, 3> kInkByType[kCartridgeTypes] = {
      {},
      {u"LevelK"},
      {u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM"},
      {u"LevelC", u"LevelM", u"LevelY"},
      {u"LevelK2"},
      {u"LevelC2", u"LevelM2", u"LevelY2"},
      {u"LevelK0"},
      {u"LevelC0", u"LevelM0", u"LevelY0"},
      {u"LevelAltC", u"LevelAltM", u"LevelAltY"}};
  if (type == drv::kCartNone || type >= kCartridgeTypes) return TRUE;
  bool any = false;
  for (std::u16string_view name : kInkByType[type]) {
    for (size_t k = 0; k < rules.inkLevelNames.size(); ++k) {
      if (!name.empty() && name == rules.inkLevelNames[k]) {
        levels[k] = 0;
        any = true;
      }
    }
  }
  if (!any) return TRUE;
  drv::WritePrinterValue(printer, nullptr, u"InkLowWarningMask", 0);
  if (ui.profile.rules().sendsCartridgeData && talksThroughMonitor(ui, printer) &&
      !ResetInkLevelBidi(ui, printer, type))
    return FALSE;
  return drv::WriteInkLevels(rules, printer, nullptr, levels.data());
}

INT_PTR runWizard(const UiModule& ui, WizardKind kind, HWND owner, LPCWSTR printer) {
  Wizard w;
  w.ui = &ui;
  w.kind = kind;
  w.owner = owner;
  if (!boundedName(printer, &w.printer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const WORD id = wizardDialogId(ui.profile.rules(), kind);
  const INT_PTR result =
      DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(id), owner, wizardProcedure, reinterpret_cast<LPARAM>(&w));
  if (result == IDOK) runAlignmentStart(ui, owner, w.name());
  return result;
}

BOOL showCartridgeWizard(const UiModule& ui, WizardKind kind, HWND owner, LPCWSTR printer) {
  return runWizard(ui, kind, owner, printer) != -1;
}

INT_PTR runCartridgeWizard(const UiModule& ui, HWND owner, LPCWSTR printer) {
  return runWizard(ui, WizardKind::install, owner, printer);
}

std::optional<std::u16string> vendorSetupPrinter(std::string_view commandLine) {
  const size_t last = commandLine.rfind('"');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  const size_t first = commandLine.rfind('"', last - 1);
  if (first == std::string_view::npos) return std::nullopt;
  std::u16string name = platform::utf8ToUtf16(commandLine.substr(first + 1, last - first - 1));
  if (name.empty()) return std::nullopt;
  return name;
}

void startVendorSetup(const UiModule& ui, const char* commandLine) {
  if (!commandLine) return;
  const std::optional<std::u16string> printer = vendorSetupPrinter(commandLine);
  if (!printer) return;
  if (ui.profile.rules().waitsBeforeVendorSetup) Sleep(kVendorSetupWaitMs);
  if (!drv::GetPrinterInfo2(printer->c_str(), nullptr)) return;
  if (ui.profile.rules().hasFeatureSwitches && ui.profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY)) {
    runAlignmentStart(ui, nullptr, printer->c_str());
    return;
  }
  showCartridgeWizard(ui, WizardKind::identify, nullptr, printer->c_str());
}

}  // namespace qv::ui
