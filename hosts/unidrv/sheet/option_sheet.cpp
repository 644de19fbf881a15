#include "unidrv/option_sheet.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>

#include "platform/format_message.h"
#include "platform/heap.h"
#include "platform/lasterror.h"

namespace qv::unidrv {

namespace {

// The framework's document items the plug-in adjusts, in the sheet's order.
struct FrameworkItemSpec {
  BYTE dmPubId;
  const char16_t* name;
  BYTE type;
  std::vector<const char16_t*> values;
  LONG selection;
  const char16_t* checkBox;  // the item's check box, or null
};

const std::vector<FrameworkItemSpec>& documentItemSpecs() {
  static const std::vector<FrameworkItemSpec> specs = {
      {DMPUB_DEFSOURCE, u"Paper Source", TVOT_LISTBOX, {u"Automatically Select", u"Tray 1", u"Tray 2"}, 0, nullptr},
      {DMPUB_PRINTQUALITY, u"Print Quality", TVOT_LISTBOX, {u"Draft", u"Normal", u"High", u"Best"}, 0, nullptr},
      {DMPUB_COLOR, u"Color", TVOT_2STATES, {u"Monochrome", u"Color"}, 1, nullptr},
      {DMPUB_ICMMETHOD, u"ICM Method", TVOT_LISTBOX, {u"ICM Disabled", u"ICM Handled by Host System"}, 1, nullptr},
      {DMPUB_ICMINTENT, u"ICM Intent", TVOT_LISTBOX, {u"Pictures", u"Contrast", u"Exact Color"}, 0, nullptr},
      {DMPUB_MEDIATYPE,
       u"Media Type",
       TVOT_LISTBOX,
       {u"Automatic", u"Plain Paper", u"Coated Paper", u"Photo/Glossy", u"Transparency"},
       0,
       nullptr},
      {DMPUB_QUALITY, u"Quality", TVOT_LISTBOX, {u"Draft", u"Normal", u"Best"}, 1, u"Choose Print Quality"},
  };
  return specs;
}

std::u16string pluginText(const WCHAR* p) {
  // Plug-in strings are terminated; a sheet shows at most this much of one.
  constexpr size_t kMaxShownChars = 1024;
  std::u16string s;
  if (p == nullptr) return s;
  for (size_t i = 0; i < kMaxShownChars && p[i] != 0; ++i) s.push_back(p[i]);
  return s;
}

bool isEditBox(const OPTITEM& item) { return item.pOptType != nullptr && item.pOptType->Type == TVOT_EDITBOX; }

std::u16string selectionText(const OPTITEM& item) {
  if (isEditBox(item)) return pluginText(item.pSel);
  std::string n = std::to_string(item.Sel);
  return std::u16string(n.begin(), n.end());
}

std::u16string numberText(DWORD v) {
  std::string n = std::to_string(v);
  return std::u16string(n.begin(), n.end());
}

// Values a selection may take: both states, or one of the list's entries.
bool selectable(const OPTITEM& item, LONG selection) {
  const OPTTYPE* t = item.pOptType;
  if (t == nullptr) return false;
  switch (t->Type) {
    case TVOT_2STATES:
      return selection == 0 || selection == 1;
    case TVOT_3STATES:
      return selection >= 0 && selection <= 2;
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
      return selection >= 0 && selection < static_cast<LONG>(t->Count);
    default:
      return false;
  }
}

}  // namespace

struct OptionSheet::FrameworkItems {
  std::deque<std::u16string> strings;
  std::deque<OPTTYPE> types;
  std::deque<std::vector<OPTPARAM>> params;
  std::deque<EXTCHKBOX> checkBoxes;

  LPWSTR keep(const char16_t* s) { return strings.emplace_back(s).data(); }
};

struct OptionSheet::Snapshot {
  DWORD flags = 0;
  std::u16string name;
  std::u16string selection;
  std::vector<std::u16string> values;
};

OptionSheet::OptionSheet(const SheetSetup& setup) : setup_(setup) {}

OptionSheet::~OptionSheet() {
  if (heap_ != nullptr) HeapDestroy(heap_);
}

std::unique_ptr<OptionSheet> OptionSheet::open(const SheetSetup& setup, CommonUIPropCall call, std::string* error) {
  std::unique_ptr<OptionSheet> sheet(new OptionSheet(setup));
  sheet->heap_ = HeapCreate(0, 0, 0);
  if (sheet->heap_ == nullptr) {
    *error = "no heap for the sheet's items";
    return nullptr;
  }
  sheet->framework_ = std::make_unique<FrameworkItems>();
  FrameworkItems& fw = *sheet->framework_;
  std::vector<OPTITEM> own;
  if (setup.kind == SheetKind::Document) {
    for (const FrameworkItemSpec& spec : documentItemSpecs()) {
      auto& params = fw.params.emplace_back();
      for (const char16_t* v : spec.values) {
        OPTPARAM p{};
        p.cbSize = sizeof(OPTPARAM);
        p.pData = fw.keep(v);
        params.push_back(p);
      }
      OPTTYPE& t = fw.types.emplace_back();
      t = OPTTYPE{};
      t.cbSize = sizeof(OPTTYPE);
      t.Type = spec.type;
      t.Count = static_cast<WORD>(params.size());
      t.pOptParam = params.data();
      OPTITEM item{};
      item.cbSize = sizeof(OPTITEM);
      item.Level = 1;
      item.pName = fw.keep(spec.name);
      item.Sel = spec.selection;
      item.pOptType = &t;
      item.DMPubID = spec.dmPubId;
      if (spec.checkBox != nullptr) {
        EXTCHKBOX& box = fw.checkBoxes.emplace_back();
        box = EXTCHKBOX{};
        box.cbSize = sizeof(EXTCHKBOX);
        box.pTitle = fw.keep(spec.checkBox);
        item.pExtChkBox = &box;
        if (setup.qualityBoxChecked) item.Flags |= OPTIF_ECB_CHECKED;
      }
      own.push_back(item);
    }
  }

  OEMCUIPPARAM& p = sheet->param_;
  p.cbSize = sizeof(OEMCUIPPARAM);
  p.hPrinter = setup.printer;
  p.pPrinterName = sheet->setup_.printerName.data();
  p.hModule = setup.pluginModule;
  p.hOEMHeap = sheet->heap_;
  p.pPublicDM = setup.publicDevmode;
  p.pOEMDM = setup.privateDevmode;
  const DWORD mode = setup.kind == SheetKind::Document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP;

  HRESULT hr = call(mode, &p);
  if (hr < 0) {
    *error = "the plug-in refused to count its option items (last " + platform::errorText(GetLastError()) + ")";
    return nullptr;
  }
  if (p.cOEMOptItems > kMaxPluginItems) {
    *error = "the plug-in asked for " + std::to_string(p.cOEMOptItems) + " option items; a sheet holds at most " +
             std::to_string(kMaxPluginItems);
    return nullptr;
  }
  sheet->pluginCount_ = p.cOEMOptItems;
  sheet->count_ = own.size() + sheet->pluginCount_;
  // One array, the framework's items first: the callback sees them all by position.
  auto* items = static_cast<OPTITEM*>(HeapAlloc(sheet->heap_, HEAP_ZERO_MEMORY, sizeof(OPTITEM) * sheet->count_));
  if (items == nullptr) {
    *error = "no memory for the sheet's items";
    return nullptr;
  }
  for (size_t i = 0; i < own.size(); ++i) items[i] = own[i];
  sheet->items_ = items;
  p.pDrvOptItems = items;
  p.cDrvOptItems = static_cast<DWORD>(own.size());
  p.pOEMOptItems = items + own.size();

  auto before = sheet->snapshot();
  hr = call(mode, &p);
  if (hr < 0) {
    *error = "the plug-in refused to fill its option items (last " + platform::errorText(GetLastError()) + ")";
    return nullptr;
  }
  if (p.cOEMOptItems != sheet->pluginCount_) {
    *error = "the plug-in changed its item count from " + std::to_string(sheet->pluginCount_) + " to " +
             std::to_string(p.cOEMOptItems) + " while filling";
    return nullptr;
  }
  sheet->record(before, ItemChange::kBuildReason);
  sheet->callback(CPSUICB_REASON_SETACTIVE, 0, 0);
  sheet->keepChoices();
  return sheet;
}

// The flags revert puts back with the choices: an item greyed or hidden
// for a choice comes back as it was with that choice.
constexpr DWORD kKeptFlags = OPTIF_ECB_CHECKED | OPTIF_DISABLED | OPTIF_HIDE;

void OptionSheet::keepChoices() {
  kept_.resize(count_);
  for (size_t i = 0; i < count_; ++i) kept_[i] = {items_[i].Sel, items_[i].Flags & kKeptFlags};
}

std::vector<OptionSheet::Snapshot> OptionSheet::snapshot() const {
  std::vector<Snapshot> all(count_);
  for (size_t i = 0; i < count_; ++i) {
    const OPTITEM& item = items_[i];
    Snapshot& s = all[i];
    s.flags = item.Flags;
    s.name = pluginText(item.pName);
    s.selection = selectionText(item);
    if (item.pOptType != nullptr && item.pOptType->pOptParam != nullptr) {
      for (WORD v = 0; v < item.pOptType->Count; ++v) s.values.push_back(pluginText(item.pOptType->pOptParam[v].pData));
    }
  }
  return all;
}

void OptionSheet::record(const std::vector<Snapshot>& before, int reason) {
  auto after = snapshot();
  for (size_t i = 0; i < count_; ++i) {
    const Snapshot& a = before[i];
    const Snapshot& b = after[i];
    auto add = [&](ItemChange::What what, std::u16string was, std::u16string now, size_t valueIndex = 0) {
      changes_.push_back({reason, i, items_[i].DMPubID, what, valueIndex, std::move(was), std::move(now)});
    };
    if (a.flags != b.flags) add(ItemChange::What::Flags, numberText(a.flags), numberText(b.flags));
    if (a.name != b.name) add(ItemChange::What::Name, a.name, b.name);
    if (a.selection != b.selection) {
      add(isEditBox(items_[i]) ? ItemChange::What::Text : ItemChange::What::Selection, a.selection, b.selection);
    }
    for (size_t v = 0; v < std::max(a.values.size(), b.values.size()); ++v) {
      std::u16string was = v < a.values.size() ? a.values[v] : u"";
      std::u16string now = v < b.values.size() ? b.values[v] : u"";
      if (was != now) add(ItemChange::What::ValueText, was, now, v);
    }
  }
}

LONG OptionSheet::callback(WORD reason, size_t index, LONG oldSel) {
  if (param_.OEMCUIPCallback == nullptr) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof(CPSUICBPARAM);
  cb.Reason = reason;
  cb.pOptItem = items_;
  cb.cOptItem = static_cast<WORD>(count_);
  cb.pCurItem = count_ == 0 ? nullptr : &items_[index];
  cb.OldSel = oldSel;
  cb.UserData = count_ == 0 ? 0 : items_[index].UserData;
  auto before = snapshot();
  LONG action = param_.OEMCUIPCallback(&cb, &param_);
  record(before, reason);
  calls_.push_back({reason, index, action, false});
  return action;
}

std::vector<ItemView> OptionSheet::items() const {
  std::vector<ItemView> views;
  for (size_t i = 0; i < count_; ++i) {
    const OPTITEM& item = items_[i];
    ItemView v;
    v.index = i;
    v.dmPubId = item.DMPubID;
    v.level = item.Level;
    v.flags = item.Flags;
    v.name = pluginText(item.pName);
    v.fromPlugin = i >= count_ - pluginCount_;
    if (item.pOptType != nullptr) {
      v.filled = true;
      v.type = item.pOptType->Type;
      if (item.pOptType->pOptParam != nullptr) {
        for (WORD k = 0; k < item.pOptType->Count; ++k) v.values.push_back(pluginText(item.pOptType->pOptParam[k].pData));
      }
    } else {
      v.filled = item.pName != nullptr;  // a heading has a name and no type
    }
    if (isEditBox(item)) {
      v.text = pluginText(item.pSel);
    } else {
      v.selection = item.Sel;
    }
    if (item.Flags & OPTIF_EXT_IS_EXTPUSH) {
      if (item.pExtPush != nullptr) v.pushButton = pluginText(item.pExtPush->pTitle);
    } else if (item.pExtChkBox != nullptr) {
      v.checkBox = pluginText(item.pExtChkBox->pTitle);
    }
    views.push_back(std::move(v));
  }
  return views;
}

std::optional<size_t> OptionSheet::indexOf(BYTE dmPubId) const {
  if (dmPubId == DMPUB_NONE) return std::nullopt;
  for (size_t i = 0; i < count_; ++i) {
    if (items_[i].DMPubID == dmPubId) return i;
  }
  return std::nullopt;
}

std::optional<LONG> OptionSheet::focus(size_t index, std::string* error) {
  if (index >= count_) {
    *error = "no item at position " + std::to_string(index);
    return std::nullopt;
  }
  if (items_[index].Flags & OPTIF_HIDE) {
    *error = "item " + std::to_string(items_[index].DMPubID) + " is hidden";
    return std::nullopt;
  }
  focused_ = index;
  return callback(CPSUICB_REASON_OPTITEM_SETFOCUS, index, items_[index].Sel);
}

std::optional<LONG> OptionSheet::select(size_t index, LONG selection, std::string* error) {
  if (focused_ != index && !focus(index, error)) return std::nullopt;
  OPTITEM& item = items_[index];
  const BYTE id = item.DMPubID;
  if (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) {
    *error = "item " + std::to_string(id) + ((item.Flags & OPTIF_HIDE) ? " is hidden" : " is disabled");
    return std::nullopt;
  }
  if (!selectable(item, selection)) {
    *error = "item " + std::to_string(id) + " has no value " + std::to_string(selection);
    return std::nullopt;
  }
  const LONG old = item.Sel;
  // Choosing the value an item shows changes nothing: a sheet calls no one.
  if (selection == old) return CPSUICB_ACTION_NONE;
  auto before = snapshot();
  item.Sel = selection;
  record(before, ItemChange::kPersonReason);
  LONG action = callback(CPSUICB_REASON_SEL_CHANGED, index, old);
  if (action == CPSUICB_ACTION_NO_APPLY_EXIT && item.Sel != old) {
    // The plug-in refused the change: the sheet shows the old value again.
    before = snapshot();
    item.Sel = old;
    record(before, CPSUICB_REASON_SEL_CHANGED);
  }
  return action;
}

std::optional<LONG> OptionSheet::check(size_t index, bool checked, std::string* error) {
  if (focused_ != index && !focus(index, error)) return std::nullopt;
  OPTITEM& item = items_[index];
  if (item.pExtChkBox == nullptr || (item.Flags & OPTIF_EXT_IS_EXTPUSH)) {
    *error = "item " + std::to_string(item.DMPubID) + " has no check box";
    return std::nullopt;
  }
  if (item.Flags & (OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE | OPTIF_HIDE)) {
    *error = "the check box of item " + std::to_string(item.DMPubID) + " cannot be used";
    return std::nullopt;
  }
  const DWORD old = item.Flags & OPTIF_ECB_CHECKED;
  auto before = snapshot();
  item.Flags = checked ? (item.Flags | OPTIF_ECB_CHECKED) : (item.Flags & ~OPTIF_ECB_CHECKED);
  record(before, ItemChange::kPersonReason);
  LONG action = callback(CPSUICB_REASON_ECB_CHANGED, index, item.Sel);
  if (action == CPSUICB_ACTION_NO_APPLY_EXIT && (item.Flags & OPTIF_ECB_CHECKED) != old) {
    before = snapshot();
    item.Flags = (item.Flags & ~OPTIF_ECB_CHECKED) | old;
    record(before, CPSUICB_REASON_ECB_CHANGED);
  }
  return action;
}

std::optional<LONG> OptionSheet::push(size_t index, std::string* error) {
  if (focused_ != index && !focus(index, error)) return std::nullopt;
  OPTITEM& item = items_[index];
  if (!(item.Flags & OPTIF_EXT_IS_EXTPUSH) || item.pExtPush == nullptr) {
    *error = "item " + std::to_string(item.DMPubID) + " has no push button";
    return std::nullopt;
  }
  if (item.Flags & (OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE | OPTIF_HIDE | OPTIF_DISABLED)) {
    *error = "the push button of item " + std::to_string(item.DMPubID) + " cannot be used";
    return std::nullopt;
  }
  auto fn = item.pExtPush->pfnCallBack;
  if (fn == nullptr) {
    *error = "the push button of item " + std::to_string(item.DMPubID) + " does nothing";
    return std::nullopt;
  }
  // A push button's callback gets the sheet's items but not the plug-in's record.
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof(CPSUICBPARAM);
  cb.Reason = CPSUICB_REASON_EXTPUSH;
  cb.pOptItem = items_;
  cb.cOptItem = static_cast<WORD>(count_);
  cb.pCurItem = &item;
  cb.OldSel = item.Sel;
  cb.UserData = item.UserData;
  auto before = snapshot();
  LONG action = fn(&cb);
  record(before, CPSUICB_REASON_EXTPUSH);
  calls_.push_back({CPSUICB_REASON_EXTPUSH, index, action, true});
  return action;
}

LONG OptionSheet::apply() {
  const LONG action = callback(CPSUICB_REASON_APPLYNOW, focused_.value_or(0), 0);
  keepChoices();
  return action;
}

LONG OptionSheet::revert() {
  auto before = snapshot();
  for (size_t i = 0; i < count_; ++i) {
    // An edit box's selection is its text, which a person cannot type here.
    if (!isEditBox(items_[i])) items_[i].Sel = kept_[i].selection;
    items_[i].Flags = (items_[i].Flags & ~kKeptFlags) | kept_[i].flags;
  }
  record(before, CPSUICB_REASON_ITEMS_REVERTED);
  return callback(CPSUICB_REASON_ITEMS_REVERTED, focused_.value_or(0), 0);
}

std::string flagNames(DWORD flags) {
  static const std::pair<DWORD, const char*> kNames[] = {
      {OPTIF_COLLAPSE, "COLLAPSE"},       {OPTIF_HIDE, "HIDE"},
      {OPTIF_CALLBACK, "CALLBACK"},       {OPTIF_CHANGED, "CHANGED"},
      {OPTIF_CHANGEONCE, "CHANGEONCE"},   {OPTIF_DISABLED, "DISABLED"},
      {OPTIF_ECB_CHECKED, "ECB_CHECKED"}, {OPTIF_EXT_HIDE, "EXT_HIDE"},
      {OPTIF_EXT_DISABLED, "EXT_DISABLED"}, {OPTIF_SEL_AS_HICON, "SEL_AS_HICON"},
      {OPTIF_EXT_IS_EXTPUSH, "EXT_IS_EXTPUSH"}, {OPTIF_NO_GROUPBOX_NAME, "NO_GROUPBOX_NAME"},
      {OPTIF_OVERLAY_WARNING_ICON, "OVERLAY_WARNING_ICON"}, {OPTIF_OVERLAY_STOP_ICON, "OVERLAY_STOP_ICON"},
      {OPTIF_OVERLAY_NO_ICON, "OVERLAY_NO_ICON"}, {OPTIF_INITIAL_TVITEM, "INITIAL_TVITEM"},
  };
  std::string s;
  DWORD known = 0;
  for (const auto& [bit, name] : kNames) {
    known |= bit;
    if (!(flags & bit)) continue;
    if (!s.empty()) s += '|';
    s += name;
  }
  if (flags & ~known) {
    if (!s.empty()) s += '|';
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", flags & ~known);
    s += hex;
  }
  return s.empty() ? "-" : s;
}

std::string typeName(BYTE type) {
  static const char* const kNames[] = {"2STATES",  "3STATES", "UDARROW", "TRACKBAR",   "SCROLLBAR",
                                       "LISTBOX",  "COMBOBOX", "EDITBOX", "PUSHBUTTON", "CHKBOX"};
  if (type < std::size(kNames)) return kNames[type];
  return "TYPE" + std::to_string(type);
}

const char* reasonName(int reason) {
  switch (reason) {
    case ItemChange::kPersonReason: return "person";
    case ItemChange::kBuildReason: return "build";
    case CPSUICB_REASON_SEL_CHANGED: return "change";
    case CPSUICB_REASON_PUSHBUTTON: return "push";
    case CPSUICB_REASON_ECB_CHANGED: return "check box";
    case CPSUICB_REASON_EXTPUSH: return "push button";
    case CPSUICB_REASON_APPLYNOW: return "apply";
    case CPSUICB_REASON_OPTITEM_SETFOCUS: return "focus";
    case CPSUICB_REASON_ITEMS_REVERTED: return "revert";
    case CPSUICB_REASON_SETACTIVE: return "page active";
    default: return "other";
  }
}

}  // namespace qv::unidrv
