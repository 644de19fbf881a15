// The per-printer registry store (PrinterRegistryKey): the state that the UI
// plug-in, the rendering plug-in and the language monitor of one printer
// share from their separate processes. Every accessor takes a printer name
// or a printer handle (the handle wins), opens the key, does its work and
// closes it; results are 1 for success and 0 for failure.
//
// Values read back come from other processes and older drivers: each read
// checks the value's type and exact size, and callers range-check counts.
#pragma once

#include <span>
#include <string>

#include "drvcommon/cartridge.h"
#include "platform/registry.h"
#include "platform/types.h"

namespace qv::drv {

inline constexpr DWORD kMaxInkLevels = 18;
// Room of the printer-data value that names the key, in bytes.
inline constexpr DWORD kFriendlyNameBytes = 520;
inline constexpr std::u16string_view kStoreRoot = u"Software\\Daltrop\\";
inline constexpr std::u16string_view kSharedStoreName = u"OFN1";

// "Software\Daltrop\" + the printer's "OriginalFriendlyName" (backslashes of
// a network port made '/', so the name stays one key), or "...\OFN1".
BOOL GetPrinterRegistryPath(LPCWSTR printer, HANDLE handle, std::u16string* path);
BOOL OpenPrinterRegistryKey(LPCWSTR printer, HANDLE handle, HKEY* key);

BOOL WriteCartridgeTypes(LPCWSTR printer, HANDLE handle, DWORD left, DWORD right);
// 1 only when every requested value was read.
BOOL ReadCartridgeTypes(LPCWSTR printer, HANDLE handle, DWORD* left, DWORD* right);
BOOL WriteCartridgeCodes(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, DWORD leftCode,
                         DWORD rightCode);
BOOL ReadAlignNeed(LPCWSTR printer, HANDLE handle, DWORD* need);
BOOL WriteAlignNeed(LPCWSTR printer, HANDLE handle, DWORD need);
BOOL WriteAlignUpdated(LPCWSTR printer, HANDLE handle, DWORD updated);

// Entries whose value is absent keep the caller's value; 1 whenever the key opened.
BOOL ReadInkLevels(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, LONG* levels);
// 1 only when every one of the family's totals was written.
BOOL WriteInkLevels(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, const LONG* levels);

// `values` holds kMaxAlignValues entries; the invalid combination reads
// and writes one value of the "AlignK_" series.
BOOL ReadAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle, LONG* values);
BOOL WriteAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle, const LONG* values);
BOOL WriteDefaultAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle);
// The value name of a series entry ("AlignCMYK_2").
std::u16string alignValueName(DWORD combination, DWORD index);

// *bytes: room in, bytes read out; 0 when the stored value does not fit or
// is not whole 4-byte ids.
BOOL ReadPausedJobIds(LPCWSTR printer, HANDLE handle, DWORD* ids, DWORD* bytes);
BOOL WritePausedJobIds(LPCWSTR printer, HANDLE handle, const DWORD* ids, DWORD bytes);

BOOL ReadPrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD* value);
BOOL WritePrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD value);
BOOL DeletePrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name);

// 4-byte REG_BINARY values (CartLeft, AlignNeed, JobBidi ...).
BOOL ReadPrinterBinary(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD* value);
BOOL WritePrinterBinary(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD value);
// Family B: JobBidi.
BOOL ReadJobBidi(LPCWSTR printer, HANDLE handle, DWORD* jobBidi);

}  // namespace qv::drv
