// The plug-in's document and printer option items: how many it asks the
// framework for, how it adjusts the framework's own items, and its items.
#include "uiplugin/option_items.h"

#include <cstring>
#include <string>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "drvcommon/spooler_info.h"
#include "item_positions.h"
#include "option_item_parts.h"
#include "platform/heap.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "sensed_values.h"

namespace qv::ui {

namespace {

// Family A asks for its six items whenever the link feature is on; family B
// for the switch and, with the paper-type sensor, two more.
constexpr DWORD kFeatureItemCount = 6;
constexpr DWORD kBidiItemCount = 2;
constexpr DWORD kPaperTypeItemCount = 3;

constexpr BYTE kItemLevel = 2;
constexpr BYTE kSensedItemLevel = 3;
constexpr DWORD kItemFlags = OPTIF_COLLAPSE | OPTIF_CALLBACK;

HRESULT failWith(DWORD error) {
  SetLastError(error);
  return E_FAIL;
}

DWORD documentItemCount(const UiModelProfile& profile) {
  const UiRules& rules = profile.rules();
  if (rules.hasFeatureSwitches) return profile.isFeatureSupported(FEATURE_BIDI) ? kFeatureItemCount : 0;
  return rules.sensesPaperType ? kPaperTypeItemCount : kBidiItemCount;
}

// Heap blocks for one sheet's items; the first failure is remembered so the
// builder can stop and say so once.
class ItemHeap {
 public:
  ItemHeap(HANDLE heap, HMODULE module) : heap_(heap), module_(module) {}

  template <class T>
  T* make() {
    auto* p = static_cast<T*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(T)));
    if (p == nullptr) {
      failed_ = true;
    } else if constexpr (requires { p->cbSize; }) {
      p->cbSize = sizeof(T);
    }
    return p;
  }
  // A missing string is no name (null); only a full heap is a failure.
  LPWSTR string(UINT id) { return heapString(heap_, module_, id); }
  LPWSTR copy(std::u16string_view text, size_t room) {
    auto* p = static_cast<LPWSTR>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, (room + 1) * sizeof(WCHAR)));
    if (p == nullptr) {
      failed_ = true;
      return nullptr;
    }
    std::memcpy(p, text.data(), std::min(text.size(), room) * sizeof(WCHAR));
    return p;
  }

  // A type of `count` values, their texts the strings given (0: none).
  OPTTYPE* type(BYTE kind, std::initializer_list<UINT> values) {
    OPTTYPE* t = make<OPTTYPE>();
    if (t == nullptr) return nullptr;
    t->Type = kind;
    t->Count = static_cast<WORD>(values.size());
    t->pOptParam = static_cast<POPTPARAM>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(OPTPARAM) * values.size()));
    if (t->pOptParam == nullptr) {
      failed_ = true;
      return nullptr;
    }
    WORD i = 0;
    for (UINT id : values) {
      t->pOptParam[i].cbSize = sizeof(OPTPARAM);
      if (id != 0) t->pOptParam[i].pData = string(id);
      ++i;
    }
    return t;
  }

  bool failed() const { return failed_; }

 private:
  HANDLE heap_;
  HMODULE module_;
  bool failed_ = false;
};

drv::PrivateDevmode* privateDevmodeOf(const OEMCUIPPARAM& p) {
  auto* dm = static_cast<drv::PrivateDevmode*>(p.pOEMDM);
  if (dm == nullptr || dm->dwSize < drv::kPrivateDevmodeSize || dm->dwSignature != drv::kPrivateDevmodeSignature) {
    return nullptr;
  }
  return dm;
}

void adjustFrameworkItems(const UiModule& module, OEMCUIPPARAM& p) {
  ItemPositions items(p.pDrvOptItems, p.cDrvOptItems);
  for (BYTE icm : {DMPUB_ICMMETHOD, DMPUB_ICMINTENT}) {
    if (OPTITEM* item = items.find(icm)) item->Flags = OPTIF_HIDE;
  }
  if (OPTITEM* colour = items.find(DMPUB_COLOR)) {
    DWORD left = 0;
    DWORD right = 0;
    if (drv::ReadCartridgeTypes(p.pPrinterName, p.hPrinter, &left, &right)) {
      const DWORD combination = drv::GetCartridgeCombination(module.profile.cartridges(), left, right);
      const bool blackOnly = combination == drv::kComboK;
      if (combination == drv::kComboCMY || combination == drv::kComboCMYKcm || blackOnly) {
        colour->Sel = blackOnly && module.profile.rules().blackOnlyPrintsMonochrome ? 0 : 1;
        colour->Flags |= OPTIF_CHANGED | OPTIF_DISABLED;
      }
    }
  }
  if (drv::PrivateDevmode* dm = privateDevmodeOf(p)) {
    if (OPTITEM* quality = items.find(DMPUB_QUALITY)) {
      quality->Sel = static_cast<LONG>(dm->dwQuality);
      quality->Flags |= OPTIF_CHANGED;
      dm->dwQualityShown = dm->dwQuality;
    }
    if (OPTITEM* printQuality = items.find(DMPUB_PRINTQUALITY)) {
      printQuality->Sel = static_cast<LONG>(dm->dwPrintQuality);
      printQuality->Flags |= OPTIF_CHANGED;
      dm->dwPrintQualityShown = dm->dwPrintQuality;
    }
  }
}

// The ON/OFF item of a stored choice.
void fillSwitch(ItemHeap& heap, OPTITEM& item, BYTE id, UINT name, LONG selection) {
  item.DMPubID = id;
  item.Level = kItemLevel;
  item.Flags = kItemFlags;
  item.pName = heap.string(name);
  item.pOptType = heap.type(TVOT_2STATES, {kStringOff, kStringOn});
  item.Sel = selection;
}

void fillPaperSource(ItemHeap& heap, HMODULE module, OPTITEM& item) {
  item.DMPubID = kItemPaperSource;
  item.Level = kItemLevel;
  item.Flags = kItemFlags | OPTIF_DISABLED;
  item.pName = heap.string(kStringPaperSource);
  item.pOptType = heap.type(TVOT_EDITBOX, {0, 0});
  if (item.pOptType != nullptr) item.pOptType->pOptParam[1].IconID = kMaxEditChars;
  item.pSel = heap.copy(loadString(module, kStringTray1), kMaxEditChars);
}

// A sensed-media list item, with the calibration button when the printer
// has the sensor.
void fillSensedMedia(ItemHeap& heap, const UiModule& module, const OEMCUIPPARAM& p, OPTITEM& item, BYTE id,
                     UINT name, BYTE level, bool pushButton) {
  item.DMPubID = id;
  item.Level = level;
  item.Flags = kItemFlags;
  item.pName = heap.string(name);
  item.pOptType = heap.type(TVOT_LISTBOX, {kStringPlainPaper});
  auto* data = heap.make<ItemUserData>();
  if (data != nullptr) {
    data->module = &module;
    data->dmPubId = id;
    const std::u16string_view printer = p.pPrinterName == nullptr ? u"" : std::u16string_view(p.pPrinterName);
    data->pPrinterName = heap.copy(printer, printer.size());
    item.UserData = reinterpret_cast<ULONG_PTR>(data);
  }
  if (!pushButton) return;
  item.Flags |= OPTIF_EXT_IS_EXTPUSH;
  if (auto* push = heap.make<EXTPUSH>()) {
    push->Flags = EPF_NO_DOT_DOT_DOT;
    push->pTitle = heap.string(kStringCalibrateNow);
    push->pfnCallBack = pushButtonCallback;
    item.pExtPush = push;
  }
}

void fillFeatureItems(ItemHeap& heap, const UiModule& module, const OEMCUIPPARAM& p, OPTITEM* items, DWORD room) {
  const UiModelProfile& profile = module.profile;
  DWORD at = 0;
  auto next = [&]() -> OPTITEM* { return at < room ? &items[at++] : nullptr; };
  auto stored = [&](LPCWSTR name) {
    DWORD value = 0;
    return drv::ReadPrinterValue(p.pPrinterName, p.hPrinter, name, &value) ? static_cast<LONG>(value) : 0;
  };
  if (profile.isFeatureSupported(FEATURE_AUTO_QUALITY)) {
    if (OPTITEM* item = next()) {
      fillSwitch(heap, *item, kItemAutoQuality, kStringAutoQuality, stored(u"AutoQualAdjust"));
    }
  }
  if (profile.isFeatureSupported(FEATURE_SECOND_TRAY)) {
    if (OPTITEM* item = next()) fillPaperSource(heap, module.handle, *item);
  }
  if (profile.isFeatureSupported(FEATURE_BOTH_TRAYS)) {
    if (OPTITEM* item = next()) fillSwitch(heap, *item, kItemBothTrays, kStringBothTrays, stored(u"UseBothTrays"));
  }
  const bool tray1 = profile.isFeatureSupported(FEATURE_MEDIA_SENSE);
  const bool tray2 = profile.isFeatureSupported(FEATURE_MEDIA_SENSE_TRAYS);
  if (tray1 || tray2) {
    if (OPTITEM* heading = next()) {
      heading->Level = kItemLevel;
      heading->Flags = OPTIF_CALLBACK;
      heading->pName = heap.string(kStringType);
    }
  }
  const bool sensor = profile.isFeatureSupported(FEATURE_PAPER_SENSOR);
  if (tray1) {
    if (OPTITEM* item = next())
      fillSensedMedia(heap, module, p, *item, kItemBidiOrMedia1, kStringMediaTray1, kSensedItemLevel, sensor);
  }
  if (tray2) {
    if (OPTITEM* item = next())
      fillSensedMedia(heap, module, p, *item, kItemMedia2OrType, kStringMediaTray2, kSensedItemLevel, sensor);
  }
}

void fillBidiItems(ItemHeap& heap, const UiModule& module, const OEMCUIPPARAM& p, OPTITEM* items, DWORD room) {
  if (room == 0) return;
  OPTITEM& bidi = items[0];
  DWORD jobBidi = 0;
  DWORD attribute = 0;
  LONG selection = 1;
  if (drv::ReadJobBidi(p.pPrinterName, p.hPrinter, &jobBidi)) {
    selection = jobBidi != 0 ? 1 : 0;
  } else if (drv::QueryBidiEnabled(p.pPrinterName, p.hPrinter, &attribute)) {
    selection = attribute != 0 ? 1 : 0;
  }
  fillSwitch(heap, bidi, kItemBidiOrMedia1, kStringBidiSupport, selection);
  if (!linkUsable(p.pPrinterName, p.hPrinter)) bidi.Flags = OPTIF_DISABLED;
  if (!module.profile.rules().sensesPaperType) return;
  if (room > 1) fillSensedMedia(heap, module, p, items[1], kItemMedia2OrType, kStringType, kItemLevel, true);
  if (room > 2) fillPaperSource(heap, module.handle, items[2]);
}

// Opens the printer for its data; the caller's handle when it gave one.
class PrinterData {
 public:
  PrinterData(LPWSTR name, HANDLE given, bool administer) : handle_(given) {
    if (handle_ != nullptr || name == nullptr) return;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = administer ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE;
    if (OpenPrinterW(name, &handle_, &defaults)) owned_ = true;
  }
  ~PrinterData() {
    if (owned_) ClosePrinter(handle_);
  }
  PrinterData(const PrinterData&) = delete;
  PrinterData& operator=(const PrinterData&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

}  // namespace

bool setFlags(OPTITEM& item, DWORD set, DWORD clear) {
  const DWORD before = item.Flags;
  item.Flags = (item.Flags & ~clear) | set;
  return item.Flags != before;
}

std::u16string loadString(HMODULE module, UINT id) {
  const WCHAR* text = nullptr;
  const INT length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  return std::u16string(text, static_cast<size_t>(length));
}

LPWSTR heapString(HANDLE heap, HMODULE module, UINT id) {
  const std::u16string text = loadString(module, id);
  if (text.empty()) return nullptr;
  auto* p = static_cast<LPWSTR>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (text.size() + 1) * sizeof(WCHAR)));
  if (p != nullptr) std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
  return p;
}

bool linkUsable(LPCWSTR printer, HANDLE handle) {
  return drv::IsBidiEnabled(printer, handle) && !drv::IsRemoteOrNetworkPrinter(printer, handle);
}

HRESULT buildDocumentItems(const UiModule& module, POEMCUIPPARAM params) {
  if (params == nullptr) return failWith(ERROR_INVALID_PARAMETER);
  const DWORD wanted = documentItemCount(module.profile);
  if (params->pOEMOptItems == nullptr) {
    params->cOEMOptItems = wanted;
    return S_OK;
  }
  adjustFrameworkItems(module, *params);
  params->OEMCUIPCallback = documentItemCallback;
  params->pOEMUserData = const_cast<UiModule*>(&module);
  // Never past the room the framework made, whatever it was asked for.
  const DWORD room = std::min(params->cOEMOptItems, wanted);
  for (DWORD i = 0; i < room; ++i) {
    params->pOEMOptItems[i] = OPTITEM{};
    params->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
  }
  ItemHeap heap(params->hOEMHeap, module.handle);
  if (module.profile.rules().hasFeatureSwitches) {
    fillFeatureItems(heap, module, *params, params->pOEMOptItems, room);
  } else {
    fillBidiItems(heap, module, *params, params->pOEMOptItems, room);
  }
  return heap.failed() ? failWith(ERROR_NOT_ENOUGH_MEMORY) : S_OK;
}

HRESULT buildPrinterItem(const UiModule& module, POEMCUIPPARAM params) {
  if (params == nullptr) return failWith(ERROR_INVALID_PARAMETER);
  if (params->pOEMOptItems == nullptr) {
    params->cOEMOptItems = 1;
    return S_OK;
  }
  {
    // Read as the item's start; nothing uses it yet.
    PrinterData printer(params->pPrinterName, params->hPrinter, false);
    DWORD type = 0;
    DWORD value = 0;
    DWORD needed = 0;
    if (printer.handle() != nullptr) {
      GetPrinterDataW(printer.handle(), const_cast<LPWSTR>(kPrinterItemValue), &type, reinterpret_cast<LPBYTE>(&value),
                      sizeof value, &needed);
    }
  }
  params->OEMCUIPCallback = printerItemCallback;
  params->pOEMUserData = const_cast<UiModule*>(&module);
  if (params->cOEMOptItems > 0) {
    params->pOEMOptItems[0] = OPTITEM{};
    params->pOEMOptItems[0].cbSize = sizeof(OPTITEM);
  }
  return S_OK;
}

LONG printerItemCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param) {
  if (cb == nullptr || param == nullptr || cb->Reason != CPSUICB_REASON_APPLYNOW) return CPSUICB_ACTION_NONE;
  if (param->pOEMOptItems == nullptr || param->cOEMOptItems == 0) return CPSUICB_ACTION_NONE;
  const DWORD value = static_cast<DWORD>(param->pOEMOptItems[0].Sel);
  PrinterData printer(param->pPrinterName, param->hPrinter, true);
  if (printer.handle() == nullptr) return CPSUICB_ACTION_NONE;
  const DWORD rc = SetPrinterDataW(printer.handle(), const_cast<LPWSTR>(kPrinterItemValue), REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&value), sizeof value);
  return rc == ERROR_SUCCESS ? CPSUICB_ACTION_ITEMS_APPLIED : CPSUICB_ACTION_NONE;
}

}  // namespace qv::ui
