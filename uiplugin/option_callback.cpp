// The document sheet's item callback: keeps the quality choices of the
// framework's items and of the private devmode in step, shows what the
// printer senses, refuses choices the link cannot serve, and stores the
// user's choices on apply.
#include <string>

#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "item_positions.h"
#include "option_item_parts.h"
#include "platform/machine/dialog_requests.h"
#include "platform/dialogs.h"
#include "platform/heap.h"
#include "sensed_values.h"

namespace qv::ui {

namespace {

// What one callback works on: this sheet's items, found in this call's array.
struct Sheet {
  Sheet(PCPSUICBPARAM cb, POEMCUIPPARAM param, const UiModule& module)
      : cb(*cb),
        param(*param),
        module(module),
        items(cb->pOptItem, cb->cOptItem),
        quality(items.find(DMPUB_QUALITY)),
        printQuality(items.find(DMPUB_PRINTQUALITY)),
        media(items.find(DMPUB_MEDIATYPE)),
        source(items.find(DMPUB_DEFSOURCE)),
        dm(privateDevmode(param)),
        usable(linkUsable(param->pPrinterName, param->hPrinter)) {}

  static drv::PrivateDevmode* privateDevmode(POEMCUIPPARAM p) {
    auto* dm = static_cast<drv::PrivateDevmode*>(p->pOEMDM);
    if (dm == nullptr || dm->dwSize < drv::kPrivateDevmodeSize || dm->dwSignature != drv::kPrivateDevmodeSignature) {
      return nullptr;
    }
    return dm;
  }

  bool boxChecked() const { return quality != nullptr && (quality->Flags & OPTIF_ECB_CHECKED); }
  bool has(Feature f) const { return module.profile.isFeatureSupported(f); }
  bool is(const OPTITEM* item) const { return item != nullptr && cb.pCurItem == item; }
  bool mediaAutomatic() const { return media != nullptr && media->Sel == 0; }
  bool sourceFirst() const { return source != nullptr && source->Sel == 0; }

  void tellUser(UINT text) const {
    const std::u16string body = loadString(module.handle, text);
    const std::u16string caption = loadString(module.handle, kStringInvalidOperation);
    MessageBoxW(cb.hDlg, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  }

  CPSUICBPARAM& cb;
  OEMCUIPPARAM& param;
  const UiModule& module;
  ItemPositions items;
  OPTITEM* quality;
  OPTITEM* printQuality;
  OPTITEM* media;
  OPTITEM* source;
  drv::PrivateDevmode* dm;
  bool usable;
};

DWORD selectionOf(const OPTITEM* item) { return item == nullptr ? 0 : static_cast<DWORD>(item->Sel); }

// Marks the item changed when `set`/`clear` changed its flags; true then.
bool changeFlags(OPTITEM* item, DWORD set, DWORD clear) {
  if (item == nullptr || !setFlags(*item, set, clear)) return false;
  item->Flags |= OPTIF_CHANGED;
  return true;
}

// --- quality rules, the same in every model ---

// Puts an item's selection to `selection`; true when it changed.
bool showSelection(OPTITEM* item, LONG selection) {
  if (item == nullptr || item->Sel == selection) return false;
  item->Sel = selection;
  item->Flags |= OPTIF_CHANGED;
  return true;
}

// The quality choice carries the print quality with it; the print-quality
// item shows that at once, since apply stores the copy when its check box
// is checked.
LONG qualityChanged(Sheet& s, bool byColour) {
  if (s.dm == nullptr) return CPSUICB_ACTION_OPTIF_CHANGED;
  if (byColour && !s.boxChecked()) s.dm->dwPrintQualityShown = 2;
  s.dm->dwQualityShown = selectionOf(s.quality);
  s.dm->dwPrintQualityShown = printQualityOf(s.dm->dwQualityShown);
  showSelection(s.printQuality, static_cast<LONG>(s.dm->dwPrintQualityShown));
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

// A new media type puts the quality back to Normal. The items show it at
// once: apply stores the copies, and the sheet must not show another choice.
bool mediaResetsQuality(Sheet& s) {
  if (s.dm == nullptr || s.boxChecked()) return false;
  s.dm->dwPrintQualityShown = 2;
  s.dm->dwQualityShown = 1;
  const bool quality = showSelection(s.quality, static_cast<LONG>(s.dm->dwQualityShown));
  const bool printQuality = showSelection(s.printQuality, static_cast<LONG>(s.dm->dwPrintQualityShown));
  return quality || printQuality;
}

LONG checkBoxChanged(Sheet& s) {
  if (!s.is(s.quality) || s.printQuality == nullptr) return CPSUICB_ACTION_NONE;
  if (s.boxChecked()) {
    setFlags(*s.printQuality, 0, OPTIF_DISABLED);
  } else {
    setFlags(*s.printQuality, OPTIF_DISABLED, 0);
    if (s.dm != nullptr) s.printQuality->Sel = static_cast<LONG>(printQualityOf(s.dm->dwQualityShown));
  }
  s.printQuality->Flags |= OPTIF_CHANGED;
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

void applyQuality(Sheet& s) {
  if (s.dm == nullptr) return;
  s.dm->dwQuality = s.dm->dwQualityShown;
  if (s.boxChecked()) {
    s.dm->dwPrintQuality = s.dm->dwPrintQualityShown;
  } else {
    s.dm->dwPrintQuality = printQualityOf(s.dm->dwQualityShown);
    s.dm->dwPrintQualityShown = s.dm->dwPrintQuality;
  }
  s.dm->dwUseQualityItem = s.boxChecked() ? 0 : 1;
}

LONG revertQuality(Sheet& s) {
  if (s.dm == nullptr) return CPSUICB_ACTION_NONE;
  bool changed = false;
  if (s.quality != nullptr && selectionOf(s.quality) != s.dm->dwQualityShown) {
    s.dm->dwQualityShown = selectionOf(s.quality);
    s.dm->dwPrintQualityShown = s.boxChecked() ? s.dm->dwPrintQuality : printQualityOf(s.dm->dwQualityShown);
    s.quality->Flags |= OPTIF_CHANGED;
    changed = true;
  }
  if (s.printQuality != nullptr && selectionOf(s.printQuality) != s.dm->dwPrintQualityShown) {
    s.printQuality->Sel = static_cast<LONG>(s.dm->dwPrintQualityShown);
    s.printQuality->Flags |= OPTIF_CHANGED;
    changed = true;
  }
  return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

void showQualityCopies(Sheet& s) {
  if (s.dm == nullptr) return;
  if (s.quality != nullptr) s.quality->Sel = static_cast<LONG>(s.dm->dwQualityShown);
  if (s.printQuality == nullptr) return;
  s.printQuality->Sel = static_cast<LONG>(s.dm->dwPrintQualityShown);
  if (!s.boxChecked() && !(s.printQuality->Flags & OPTIF_DISABLED)) {
    s.printQuality->Flags |= OPTIF_DISABLED;
    s.printQuality->Sel = static_cast<LONG>(printQualityOf(s.dm->dwQualityShown));
  }
}

// --- what the printer senses ---

// Asks the printer for a field; the value, when a reply came.
std::optional<DWORD> askPrinter(const Sheet& s, WORD field) {
  DWORD value = drv::kNoFieldValue;
  if (drv::QueryStatusField(s.module.handle, s.param.pPrinterName, s.param.hPrinter, field, &value) == 0) {
    return std::nullopt;
  }
  if (value == drv::kNoFieldValue) return std::nullopt;
  return value;
}

// Puts the text of string `id` where the item shows its value: the list's
// one entry, or an edit box's text.
void showText(Sheet& s, OPTITEM& item, UINT id) {
  const std::u16string text = loadString(s.module.handle, id);
  if (item.pOptType == nullptr) return;
  if (item.pOptType->Type == TVOT_EDITBOX) {
    if (item.pSel == nullptr) return;
    const size_t n = std::min<size_t>(text.size(), kMaxEditChars);
    std::copy_n(text.data(), n, item.pSel);
    item.pSel[n] = 0;
    return;
  }
  if (item.pOptType->pOptParam == nullptr || item.pOptType->Count == 0) return;
  LPWSTR copy = text.empty() ? nullptr : heapString(s.param.hOEMHeap, s.module.handle, id);
  if (copy != nullptr) item.pOptType->pOptParam[0].pData = copy;
}

// Shows a sensed-value item with the printer's answer, or hides it. A failed
// query leaves the text as it was but still shows the item.
bool showSensed(Sheet& s, OPTITEM* item, bool wanted, WORD field, UINT (*textOf)(DWORD)) {
  if (item == nullptr) return false;
  if (!wanted) return changeFlags(item, OPTIF_HIDE, 0);
  if (auto value = askPrinter(s, field)) showText(s, *item, textOf(*value));
  return changeFlags(item, 0, OPTIF_HIDE);
}

// --- family A: the items the model's features give ---

struct FeatureItems {
  explicit FeatureItems(const Sheet& s)
      : media1(s.has(FEATURE_MEDIA_SENSE) && s.has(FEATURE_BIDI) ? s.items.find(kItemBidiOrMedia1) : nullptr),
        media2(s.has(FEATURE_MEDIA_SENSE_TRAYS) && s.has(FEATURE_BIDI) ? s.items.find(kItemMedia2OrType) : nullptr),
        tray(s.has(FEATURE_SECOND_TRAY) && s.has(FEATURE_BIDI) ? s.items.find(kItemPaperSource) : nullptr) {}
  OPTITEM* media1;
  OPTITEM* media2;
  OPTITEM* tray;
};

LONG featureMediaChanged(Sheet& s) {
  const bool reset = mediaResetsQuality(s);
  FeatureItems f(s);
  if (f.media1 == nullptr && f.media2 == nullptr) return reset ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  if (s.mediaAutomatic() && !s.usable) {
    s.tellUser(kStringBidiOff);
    s.media->Sel = s.cb.OldSel;
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  // Both trays' items follow the media choice: shown for automatic, else hidden.
  const DWORD set = s.mediaAutomatic() ? 0 : OPTIF_HIDE;
  const DWORD clear = s.mediaAutomatic() ? OPTIF_HIDE : 0;
  const bool first = changeFlags(f.media1, set, clear);
  const bool second = changeFlags(f.media2, set, clear);
  return reset || first || second ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG featureSourceChanged(Sheet& s) {
  FeatureItems f(s);
  if (f.tray == nullptr) return CPSUICB_ACTION_NONE;
  const bool hide = !s.sourceFirst() || !s.usable;
  const bool changed = hide ? changeFlags(f.tray, OPTIF_HIDE | OPTIF_DISABLED, 0)
                            : changeFlags(f.tray, OPTIF_DISABLED, OPTIF_HIDE);
  return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG featureFocus(Sheet& s) {
  if (!s.boxChecked() && s.printQuality != nullptr && !(s.printQuality->Flags & OPTIF_DISABLED)) {
    s.printQuality->Flags |= OPTIF_DISABLED | OPTIF_CHANGED;
  }
  FeatureItems f(s);
  const bool sensing = s.usable && s.mediaAutomatic();
  showSensed(s, f.media1, sensing, kFieldMediaTray1, sensedMediaString);
  showSensed(s, f.media2, sensing, kFieldMediaTray2, sensedMediaString);
  showSensed(s, f.tray, s.usable && s.sourceFirst(), kFieldInputTray, inputTrayString);
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG featureApply(Sheet& s) {
  applyQuality(s);
  const std::pair<BYTE, const char16_t*> stored[] = {{kItemAutoQuality, u"AutoQualAdjust"},
                                                     {kItemBothTrays, u"UseBothTrays"}};
  for (const auto& [id, name] : stored) {
    const Feature feature = id == kItemAutoQuality ? FEATURE_AUTO_QUALITY : FEATURE_BOTH_TRAYS;
    OPTITEM* item = s.items.find(id);
    if (!s.has(feature) || item == nullptr || !(item->Flags & OPTIF_CHANGED)) continue;
    drv::WritePrinterValue(s.param.pPrinterName, s.param.hPrinter, name, selectionOf(item));
  }
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG featurePageActive(Sheet& s) {
  showQualityCopies(s);
  const bool senses = (s.has(FEATURE_MEDIA_SENSE) || s.has(FEATURE_MEDIA_SENSE_TRAYS)) && s.has(FEATURE_BIDI);
  if (!s.usable && senses && s.mediaAutomatic()) s.media->Sel = 1;
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG featureCallback(Sheet& s) {
  switch (s.cb.Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      if (s.is(s.quality)) return qualityChanged(s, false);
      if (s.is(s.items.find(DMPUB_COLOR))) return qualityChanged(s, true);
      if (s.is(s.printQuality)) {
        if (s.dm != nullptr) s.dm->dwPrintQualityShown = selectionOf(s.printQuality);
        return CPSUICB_ACTION_NONE;
      }
      if (s.is(s.media)) return featureMediaChanged(s);
      if (s.is(s.source)) return featureSourceChanged(s);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ECB_CHANGED:
      return checkBoxChanged(s);
    case CPSUICB_REASON_APPLYNOW:
      return featureApply(s);
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      return featureFocus(s);
    case CPSUICB_REASON_ITEMS_REVERTED:
      return revertQuality(s);
    case CPSUICB_REASON_SETACTIVE:
      return featurePageActive(s);
    default:
      return CPSUICB_ACTION_NONE;
  }
}

// --- family B: the bidirectional switch, and rh's paper-type items ---

struct BidiItems {
  explicit BidiItems(const Sheet& s)
      : bidi(s.items.find(kItemBidiOrMedia1)),
        paperType(s.module.profile.rules().sensesPaperType ? s.items.find(kItemMedia2OrType) : nullptr),
        tray(s.module.profile.rules().sensesPaperType ? s.items.find(kItemPaperSource) : nullptr) {}
  bool bidiOn() const { return bidi != nullptr && bidi->Sel != 0; }
  OPTITEM* bidi;
  OPTITEM* paperType;
  OPTITEM* tray;
};

// JobBidi as stored, or when absent whether the link is usable.
bool jobBidiOn(const Sheet& s) {
  DWORD value = 0;
  if (drv::ReadJobBidi(s.param.pPrinterName, s.param.hPrinter, &value)) return value != 0;
  return s.usable;
}

LONG bidiMediaChanged(Sheet& s) {
  const bool reset = mediaResetsQuality(s);
  BidiItems b(s);
  if (!s.mediaAutomatic()) return changeFlags(b.paperType, OPTIF_HIDE, 0) || reset ? 1 : 0;
  if (b.bidiOn()) return changeFlags(b.paperType, 0, OPTIF_HIDE) || reset ? 1 : 0;
  s.tellUser(kStringBidiOff);
  s.media->Sel = s.cb.OldSel;
  return CPSUICB_ACTION_NO_APPLY_EXIT;
}

LONG bidiSwitchChanged(Sheet& s, OPTITEM& bidi) {
  if (!s.usable) {
    bidi.Sel = 0;
    bidi.Flags |= OPTIF_DISABLED | OPTIF_CHANGED;
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  if (bidi.Sel == 0 && s.mediaAutomatic()) {
    s.tellUser(kStringSensorSelected);
    bidi.Sel = s.cb.OldSel;
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  bidi.Flags |= OPTIF_CHANGED;
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

LONG bidiSourceChanged(Sheet& s) {
  BidiItems b(s);
  if (b.tray == nullptr) return CPSUICB_ACTION_NONE;
  const bool show = s.sourceFirst() && b.bidiOn();
  const bool changed =
      show ? changeFlags(b.tray, OPTIF_DISABLED, OPTIF_HIDE) : changeFlags(b.tray, OPTIF_HIDE | OPTIF_DISABLED, 0);
  return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG bidiFocus(Sheet& s) {
  BidiItems b(s);
  bool changed = false;
  if (b.bidi != nullptr) {
    if (s.usable) {
      changed = changeFlags(b.bidi, 0, OPTIF_DISABLED);
    } else {
      b.bidi->Sel = 0;
      changed = changeFlags(b.bidi, OPTIF_DISABLED, 0);
    }
  }
  if (b.paperType != nullptr || b.tray != nullptr) {
    const bool on = s.usable && jobBidiOn(s);
    changed |= showSensed(s, b.paperType, on && s.mediaAutomatic(), kFieldMediaTray1, sensedMediaString);
    changed |= showSensed(s, b.tray, on && s.sourceFirst(), kFieldInputTray, inputTrayString);
  }
  return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG bidiApply(Sheet& s) {
  applyQuality(s);
  BidiItems b(s);
  if (s.usable && b.bidi != nullptr && (b.bidi->Flags & OPTIF_CHANGED)) {
    drv::WritePrinterBinary(s.param.pPrinterName, s.param.hPrinter, u"JobBidi", selectionOf(b.bidi));
  }
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG bidiPageActive(Sheet& s) {
  showQualityCopies(s);
  if (!s.usable && s.mediaAutomatic()) s.media->Sel = 1;
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG bidiCallback(Sheet& s) {
  BidiItems b(s);
  switch (s.cb.Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      if (s.is(s.quality)) return qualityChanged(s, false);
      if (s.is(s.items.find(DMPUB_COLOR))) return qualityChanged(s, true);
      if (s.is(s.printQuality)) {
        if (s.dm != nullptr) s.dm->dwPrintQualityShown = selectionOf(s.printQuality);
        return CPSUICB_ACTION_NONE;
      }
      if (s.is(s.media)) return bidiMediaChanged(s);
      if (s.is(b.bidi)) return bidiSwitchChanged(s, *b.bidi);
      if (s.is(s.source)) return bidiSourceChanged(s);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ECB_CHANGED:
      return checkBoxChanged(s);
    case CPSUICB_REASON_APPLYNOW:
      return bidiApply(s);
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      return bidiFocus(s);
    case CPSUICB_REASON_ITEMS_REVERTED:
      return revertQuality(s);
    case CPSUICB_REASON_SETACTIVE:
      return bidiPageActive(s);
    default:
      return CPSUICB_ACTION_NONE;
  }
}

}  // namespace

LONG documentItemCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param) {
  if (cb == nullptr) return CPSUICB_ACTION_NONE;
  // The push button's own callback comes without the sheet's record.
  if (param == nullptr) return cb->Reason == CPSUICB_REASON_EXTPUSH ? pushButtonCallback(cb) : CPSUICB_ACTION_NONE;
  const UiModule* module = moduleOf(param);
  if (module == nullptr || cb->pOptItem == nullptr) return CPSUICB_ACTION_NONE;
  Sheet sheet(cb, param, *module);
  return module->profile.rules().hasFeatureSwitches ? featureCallback(sheet) : bidiCallback(sheet);
}

LONG pushButtonCallback(PCPSUICBPARAM cb) {
  if (cb == nullptr || cb->pCurItem == nullptr) return CPSUICB_ACTION_NONE;
  const auto* data = reinterpret_cast<const ItemUserData*>(cb->pCurItem->UserData);
  if (data == nullptr || data->module == nullptr) return CPSUICB_ACTION_NONE;
  platform::dialogs::DialogRequest request;
  request.module = data->module->handle;
  request.templateId = data->module->profile.rules().resources.calibrateDialog;
  request.hadOwner = cb->hDlg != nullptr;
  request.stringIds = {kStringCalibrateMessage, kStringCalibrateTitle};
  if (data->pPrinterName != nullptr) request.text = data->pPrinterName;
  platform::dialogs::requestDialog(request);
  return CPSUICB_ACTION_NONE;
}

}  // namespace qv::ui
