// The pieces the option-item builders and their callbacks share: the
// plug-in's item ids, string ids, the user data its sensed-media items carry
// and small helpers over the framework's items.
#pragma once

#include <string_view>

#include "platform/print_oem_ui.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// The plug-in's own items (DMPubID).
inline constexpr BYTE kItemBidiOrMedia1 = 101;  // family B: "Bidirectional Support"; A: media sensed tray 1
inline constexpr BYTE kItemMedia2OrType = 102;  // A: media sensed tray 2; B: the sensed paper type
inline constexpr BYTE kItemPaperSource = 103;
inline constexpr BYTE kItemAutoQuality = 104;
inline constexpr BYTE kItemBothTrays = 105;

inline constexpr UINT kStringBidiSupport = 49;
inline constexpr UINT kStringOff = 50;
inline constexpr UINT kStringOn = 51;
inline constexpr UINT kStringType = 55;
inline constexpr UINT kStringInvalidOperation = 60;
inline constexpr UINT kStringBidiOff = 61;
inline constexpr UINT kStringSensorSelected = 62;
inline constexpr UINT kStringTray1 = 64;
inline constexpr UINT kStringCalibrateNow = 78;
inline constexpr UINT kStringCalibrateMessage = 79;
inline constexpr UINT kStringCalibrateTitle = 80;
inline constexpr UINT kStringAutoQuality = 89;
inline constexpr UINT kStringMediaTray1 = 90;
inline constexpr UINT kStringMediaTray2 = 91;
inline constexpr UINT kStringBothTrays = 108;

// Status fields the items show (bidirectional status attributes).
inline constexpr WORD kFieldMediaTray1 = 0x0502;
inline constexpr WORD kFieldMediaTray2 = 0x0503;
inline constexpr WORD kFieldInputTray = 0x0504;

inline constexpr DWORD kMaxEditChars = 40;
inline constexpr char16_t kPrinterItemValue[] = u"OEMUI_VALUE";

// The user data of the sensed-media items; the push button's callback gets
// no parameter record, so the module and the printer come from here.
struct ItemUserData {
  DWORD cbSize;
  const UiModule* module;
  LPWSTR pPrinterName;  // a heap copy
  BYTE dmPubId;
  ULONG_PTR dwReserved[7];
};

// A quality choice q gives the print-quality choice q + 1, 0 staying 0.
constexpr DWORD printQualityOf(DWORD quality) { return quality == 0 ? 0 : quality + 1; }

// The module a sheet's callback belongs to, kept in the parameter record.
inline const UiModule* moduleOf(const OEMCUIPPARAM* param) {
  return param == nullptr ? nullptr : static_cast<const UiModule*>(param->pOEMUserData);
}

// Sets or clears flags; true when the item's flags changed.
bool setFlags(OPTITEM& item, DWORD set, DWORD clear);

// The module's string `id` copied into the heap; null when the module has
// no such string or the heap is full.
LPWSTR heapString(HANDLE heap, HMODULE module, UINT id);
std::u16string loadString(HMODULE module, UINT id);

// The printer's link is usable: bidirectional at the spooler, not remote,
// not on a network share. A printer that cannot be read has no usable link.
bool linkUsable(LPCWSTR printer, HANDLE handle);

LONG documentItemCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param);
LONG pushButtonCallback(PCPSUICBPARAM cb);
LONG printerItemCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param);

}  // namespace qv::ui
