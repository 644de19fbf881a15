// Ink-low warnings: each page start of a job checks how much ink each slot
// has left and warns once per level band and ink group, on a dialog thread
// of its own so that rendering goes on.
#include "uiplugin/ink_low_warning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <memory>
#include <new>
#include <string>

#include "cartridge_ink.h"
#include "dialog_looks.h"
#include "order_supplies.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "uiplugin/dialog_paint.h"

namespace qv::ui {
namespace {

constexpr const char16_t* kMaskValue = u"InkLowWarningMask";
constexpr const char16_t* kPercentValue = u"InkLowWarningPercent";
constexpr const char16_t* kCartValue = u"InkLowWarningCart";

constexpr INT kHeaderControl = 1100;
constexpr UINT kInkNameStrings = 65;  // + cart: "Black", "Color", "Photo"
constexpr UINT kTitleString = 69;     // "%s Ink Low"; + cart: the remaining line
constexpr size_t kMaxWarnedPrinterChars = MAX_PATH;

struct Band {
  DWORD bit;      // InkLowBand
  DWORD percent;  // what the warning says remains
  double atMost;
};
constexpr Band kBands[] = {{1, 5, 5.0}, {2, 15, 15.0}, {4, 25, 25.0}};

// The mask's group shift and the warning's cart number of each group.
struct GroupWarning {
  InkGroup group;
  DWORD shift;
  DWORD cart;
};
constexpr GroupWarning kGroupWarnings[] = {
    {InkGroup::black, 0, 1}, {InkGroup::colour, 8, 2}, {InkGroup::photo, 16, 3}};

const GroupWarning* warningOf(InkGroup g) {
  for (const GroupWarning& w : kGroupWarnings)
    if (w.group == g) return &w;
  return nullptr;
}

const Band* bandOf(double remaining) {
  for (const Band& b : kBands)
    if (remaining <= b.atMost) return &b;
  return nullptr;
}

bool isWarningPercent(DWORD percent) {
  for (const Band& b : kBands)
    if (b.percent == percent) return true;
  return false;
}

DWORD readOrZero(LPCWSTR printer, const char16_t* name) {
  DWORD v = 0;
  return drv::ReadPrinterValue(printer, nullptr, name, &v) ? v : 0;
}

// Replaces the one %s or %d of a library string and turns %% into %.
std::u16string formatOne(std::u16string_view pattern, std::u16string_view value) {
  std::u16string out;
  bool used = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%' || i + 1 == pattern.size()) {
      out.push_back(pattern[i]);
      continue;
    }
    const char16_t c = pattern[++i];
    if (c == u'%') out.push_back(u'%');
    else if ((c == u's' || c == u'd') && !used) {
      out.append(value);
      used = true;
    }
  }
  return out;
}

std::u16string number(DWORD n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

struct WarningRun {
  const UiModule* ui = nullptr;
  std::u16string printer;
};

WarningRun* warningRunOf(HWND dialog) { return reinterpret_cast<WarningRun*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

std::u16string warnedPrinterOf(HWND dialog) {
  std::array<WCHAR, kMaxWarnedPrinterChars + 1> name{};
  GetWindowTextW(dialog, name.data(), static_cast<INT>(name.size()));
  return name.data();
}

// The cart and percent the dialog opened with, kept as the header's text;
// nothing when the stored ones name no warning.
std::optional<std::pair<DWORD, DWORD>> shownWarning(HWND dialog, const std::u16string& printer) {
  std::array<WCHAR, 32> kept{};
  GetDlgItemTextW(dialog, kHeaderControl, kept.data(), static_cast<INT>(kept.size()));
  DWORD cart = 0, percent = 0;
  if (kept[0] != 0) {
    std::string narrow(kept.begin(), kept.end());
    unsigned c = 0, p = 0;
    if (std::sscanf(narrow.c_str(), "%u %u", &c, &p) != 2) return std::nullopt;
    cart = c;
    percent = p;
  } else {
    cart = readOrZero(printer.c_str(), kCartValue);
    percent = readOrZero(printer.c_str(), kPercentValue);
    const std::u16string text = number(cart) + u" " + number(percent);
    SetDlgItemTextW(dialog, kHeaderControl, text.c_str());
  }
  // The format strings are chosen by these numbers: only a warning this
  // library writes picks one.
  if (cart < 1 || cart > 3 || !isWarningPercent(percent)) return std::nullopt;
  return std::make_pair(cart, percent);
}

void paintHeader(HWND dialog, const WarningRun& run, const DRAWITEMSTRUCT* item) {
  const std::u16string printer = warnedPrinterOf(dialog);
  if (readOrZero(printer.c_str(), kMaskValue) == 0) {
    EndDialog(dialog, IDOK);
    return;
  }
  const auto warning = shownWarning(dialog, printer);
  if (!warning) {
    EndDialog(dialog, IDOK);
    return;
  }
  const auto [cart, percent] = *warning;
  const UiModule& ui = *run.ui;
  const std::u16string title = formatOne(loadUiString(ui, kTitleString), loadUiString(ui, kInkNameStrings + cart));
  const std::u16string line = formatOne(loadUiString(ui, kTitleString + cart), number(percent));
  const std::u16string list = headerTextList(title, {line});
  paintDialogHeader(ui.handle, item, ui.profile.rules().resources.headerBitmap, list);
}

INT_PTR warningProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* run = reinterpret_cast<WarningRun*>(lParam);
    if (!run) return FALSE;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    SetWindowTextW(dialog, run->printer.c_str());
    SetDlgItemTextW(dialog, kHeaderControl, u"");
    bringForward(dialog);
    hideMissingSlot(run->ui->profile.rules(), dialog);
    setCartridgeLabels(*run->ui, dialog, run->printer.c_str());
    return TRUE;
  }
  const WarningRun* run = warningRunOf(dialog);
  if (!run) return FALSE;
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!item || item->itemAction != ODA_DRAWENTIRE || !item->hDC) return FALSE;
    const INT control = static_cast<INT>(item->CtlID);
    if (control == kHeaderControl) {
      paintHeader(dialog, *run, item);
      return TRUE;
    }
    if (control != kLeftGauge && control != kRightGauge) return FALSE;
    paintInkGauge(*run->ui, dialog, warnedPrinterOf(dialog).c_str(), control, item->hDC, item->rcItem);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  const INT control = LOWORD(wParam);
  if (control == IDOK || control == IDCANCEL || control == kOrderSuppliesButton) {
    EndDialog(dialog, control);
    return TRUE;
  }
  return FALSE;
}

DWORD warningThread(LPVOID parameter) {
  std::unique_ptr<WarningRun> run(static_cast<WarningRun*>(parameter));
  showInkLowDialog(*run->ui, run->printer.c_str());
  return 0;
}

// The slot that warns now, recorded in the mask; nothing when no slot
// crossed a band it has not warned of.
struct Due {
  DWORD cart = 0;
  DWORD percent = 0;
};

std::optional<Due> recordDueWarning(const UiModule& ui, LPCWSTR printer, const SlotState& state) {
  const drv::CartridgeRules& rules = ui.profile.cartridges();
  const DWORD slots = std::min<DWORD>(ui.profile.rules().slotCount, 2);
  DWORD mask = readOrZero(printer, kMaskValue);
  for (DWORD slot = 0; slot < slots; ++slot) {
    const DWORD type = slot == 0 ? state.left : state.right;
    const GroupWarning* group = warningOf(inkGroupOf(rules, type));
    const UiRules& profile = ui.profile.rules();
    const uint32_t capacity = type >= 1 && type <= profile.capacity.size() ? profile.capacity[type - 1] : 0;
    if (!group || capacity == 0) continue;
    const double used = state.levels.usedBy(rules, type);
    const double remaining = std::trunc((capacity - used) / capacity * 100.0);
    const Band* band = bandOf(remaining);
    if (!band) continue;
    const DWORD bit = band->bit << group->shift;
    if (mask & bit) continue;
    mask |= bit;
    drv::WritePrinterValue(printer, nullptr, kMaskValue, mask);
    return Due{group->cart, band->percent};
  }
  return std::nullopt;
}

}  // namespace

INT_PTR showInkLowDialog(const UiModule& ui, LPCWSTR printer) {
  if (!printer) return -1;
  WarningRun run;
  run.ui = &ui;
  run.printer = printer;
  const INT_PTR result = DialogBoxParamW(ui.handle, MAKEINTRESOURCEW(ui.profile.rules().resources.inkLowDialog),
                                         nullptr, warningProcedure, reinterpret_cast<LPARAM>(&run));
  if (result == kOrderSuppliesButton) OrderSupplies(run.printer.c_str());
  return result;
}

BOOL inkLowWarningDialog(const UiModule& ui, LPCWSTR printer) {
  if (!printer) return FALSE;
  const auto state = readSlotState(ui, printer);
  if (!state) return FALSE;
  const auto due = recordDueWarning(ui, printer, *state);
  if (!due) return TRUE;
  DWORD alignNeed = 0;
  if (drv::ReadAlignNeed(printer, nullptr, &alignNeed) && alignNeed != 0) return TRUE;
  drv::WritePrinterValue(printer, nullptr, kPercentValue, due->percent);
  drv::WritePrinterValue(printer, nullptr, kCartValue, due->cart);

  size_t n = 0;
  while (n <= kMaxWarnedPrinterChars && printer[n]) ++n;
  if (n > kMaxWarnedPrinterChars) return TRUE;
  auto run = std::make_unique<WarningRun>();
  run->ui = &ui;
  run->printer.assign(printer, n);
  HANDLE thread = CreateThread(nullptr, 0, warningThread, run.get(), 0, nullptr);
  if (!thread) return TRUE;
  run.release();
  CloseHandle(thread);
  return TRUE;
}

}  // namespace qv::ui
