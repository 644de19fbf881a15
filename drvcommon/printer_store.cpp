#include "drvcommon/printer_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "drvcommon/store_lock.h"
#include "platform/security.h"
#include "platform/heap.h"
#include "platform/spooler.h"
#include "scoped_printer.h"

namespace qv::drv {
namespace {

// A stored value of the wrong type or size.
constexpr DWORD kErrorInvalidData = 13;

constexpr WCHAR kFriendlyNameValue[] = u"OriginalFriendlyName";
constexpr WCHAR kKeyClass[] = u"SW?";
// Every user's driver reads and sets the values; only administrators and
// the system may change the key's permissions, owner or delete it.
constexpr WCHAR kStoreSddl[] = u"D:(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)(A;OICI;0x2001b;;;WD)";
// What the accessors need: reading, setting and deleting values.
constexpr REGSAM kStoreAccess = KEY_READ | KEY_SET_VALUE;

constexpr WCHAR kCartLeft[] = u"CartLeft";
constexpr WCHAR kCartRight[] = u"CartRight";
constexpr WCHAR kAlignNeed[] = u"AlignNeed";
constexpr WCHAR kAlignUpdated[] = u"AlignUpdated";
constexpr WCHAR kPausedJobIds[] = u"PausedJobIds";
constexpr WCHAR kJobBidi[] = u"JobBidi";

constexpr const char16_t* kAlignPrefixes[] = {u"AlignK_", u"AlignCMY_", u"AlignCMYK_", u"AlignCMYKcm_",
                                              u"AlignAltCMYK_"};

class ScopedKey {
 public:
  ScopedKey(LPCWSTR printer, HANDLE handle) {
    if (!OpenPrinterRegistryKey(printer, handle, &key_)) key_ = nullptr;
  }
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

bool setLastFrom(LONG rc) {
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

// A 4-byte value of the given type; anything else is a failed read.
bool readFour(HKEY key, LPCWSTR name, DWORD wantType, DWORD* out) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (!setLastFrom(rc)) return false;
  if (type != wantType || size != sizeof value) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  *out = value;
  return true;
}

bool writeFour(HKEY key, LPCWSTR name, DWORD type, DWORD value) {
  return setLastFrom(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value));
}

// A key name must stay one component below "Daltrop": a port such as
// "\\server\share" would otherwise open a chain of subkeys.
std::u16string escapeKeyName(std::u16string name) {
  std::replace(name.begin(), name.end(), u'\\', u'/');
  return name;
}

// The printer-data string as stored: no terminator is promised, so it ends
// at the first NUL within the returned byte count. Empty when the printer
// has no such value; nothing when the value cannot be read (too long, not
// a string), which must not fall back to the shared key.
std::optional<std::u16string> friendlyName(HANDLE printer) {
  std::array<BYTE, kFriendlyNameBytes> raw{};
  DWORD needed = 0;
  DWORD type = 0;
  const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kFriendlyNameValue), &type, raw.data(),
                                   kFriendlyNameBytes, &needed);
  if (rc == ERROR_FILE_NOT_FOUND) return std::u16string();
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    SetLastError(rc != ERROR_SUCCESS ? rc : kErrorInvalidData);
    return std::nullopt;
  }
  const size_t chars = std::min<size_t>(needed, kFriendlyNameBytes) / sizeof(WCHAR);
  std::u16string name(chars, u'\0');
  std::memcpy(name.data(), raw.data(), chars * sizeof(WCHAR));
  name.resize(std::min(name.find(u'\0'), name.size()));
  return name;
}

DWORD combinationFor(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle, DWORD* count, bool* ok) {
  DWORD left = 0, right = 0;
  *ok = ReadCartridgeTypes(printer, handle, &left, &right) != 0;
  DWORD combo = 0;
  *count = GetAlignValueCount(model, left, right, &combo);
  return combo;
}

// The combinations whose series a reader may ask for: every pair of kinds
// the slots accept, either slot also empty (a cartridge can always be taken
// out). A pair of no combination reads the K series.
std::array<bool, kMaxCombinations> combinationsTheSlotsHold(const ModelProfileLink& model) {
  const CartridgeRules& rules = model.cartridges();
  DWORD leftCaps = 0, rightCaps = 0;
  model.GetCartridgeCaps(&leftCaps, &rightCaps);
  auto fits = [](DWORD caps, DWORD kind) { return kind == kCartNone || (kind < 32 && (caps >> kind & 1u) != 0); };
  std::array<bool, kMaxCombinations> held{};
  for (const CartridgeKind& left : rules.kinds) {
    if (!fits(leftCaps, left.type)) continue;
    for (const CartridgeKind& right : rules.kinds) {
      if (!fits(rightCaps, right.type)) continue;
      const DWORD c = GetCartridgeCombination(rules, left.type, right.type);
      held[c < rules.combinationCount ? c : kComboK] = true;
    }
  }
  return held;
}

}  // namespace

std::u16string alignValueName(DWORD combination, DWORD index) {
  const char16_t* prefix = combination < std::size(kAlignPrefixes) ? kAlignPrefixes[combination] : kAlignPrefixes[0];
  std::u16string name = prefix;
  for (char c : std::to_string(index)) name.push_back(static_cast<char16_t>(c));
  return name;
}

BOOL GetPrinterRegistryPath(LPCWSTR printer, HANDLE handle, std::u16string* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedPrinter p(printer, handle);
  if (!p) return FALSE;
  const std::optional<std::u16string> name = friendlyName(p.get());
  if (!name) return FALSE;
  *path = std::u16string(kStoreRoot) + (name->empty() ? std::u16string(kSharedStoreName) : escapeKeyName(*name));
  return TRUE;
}

BOOL OpenPrinterRegistryKey(LPCWSTR printer, HANDLE handle, HKEY* key) {
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *key = nullptr;
  std::u16string path;
  if (!GetPrinterRegistryPath(printer, handle, &path)) return FALSE;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, kStoreAccess, key) == ERROR_SUCCESS) return TRUE;

  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kStoreSddl, SDDL_REVISION_1, &sd, nullptr))
    return FALSE;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, TRUE};
  DWORD disposition = 0;
  const LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, const_cast<LPWSTR>(kKeyClass),
                                       REG_OPTION_NON_VOLATILE, kStoreAccess, &sa, key, &disposition);
  LocalFree(sd);
  if (created == ERROR_SUCCESS) return TRUE;
  const LONG readOnly = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key);
  if (readOnly == ERROR_SUCCESS) return TRUE;
  *key = nullptr;
  SetLastError(static_cast<DWORD>(readOnly));
  return FALSE;
}

BOOL WriteCartridgeTypes(LPCWSTR printer, HANDLE handle, DWORD left, DWORD right) {
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  const bool l = writeFour(k.get(), kCartLeft, REG_BINARY, left);
  const bool r = writeFour(k.get(), kCartRight, REG_BINARY, right);
  return l && r;
}

BOOL ReadCartridgeTypes(LPCWSTR printer, HANDLE handle, DWORD* left, DWORD* right) {
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  bool ok = true;
  if (left) ok = readFour(k.get(), kCartLeft, REG_BINARY, left) && ok;
  if (right) ok = readFour(k.get(), kCartRight, REG_BINARY, right) && ok;
  return ok;
}

BOOL WriteCartridgeCodes(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, DWORD leftCode,
                         DWORD rightCode) {
  return WriteCartridgeTypes(printer, handle, CartridgeCodeToType(rules, leftCode),
                             CartridgeCodeToType(rules, rightCode));
}

BOOL ReadPrinterBinary(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD* value) {
  if (!name || !value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && readFour(k.get(), name, REG_BINARY, value);
}

BOOL WritePrinterBinary(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && writeFour(k.get(), name, REG_BINARY, value);
}

BOOL ReadAlignNeed(LPCWSTR printer, HANDLE handle, DWORD* need) {
  return ReadPrinterBinary(printer, handle, kAlignNeed, need);
}
BOOL WriteAlignNeed(LPCWSTR printer, HANDLE handle, DWORD need) {
  return WritePrinterBinary(printer, handle, kAlignNeed, need);
}
BOOL WriteAlignUpdated(LPCWSTR printer, HANDLE handle, DWORD updated) {
  return WritePrinterBinary(printer, handle, kAlignUpdated, updated);
}
BOOL ReadJobBidi(LPCWSTR printer, HANDLE handle, DWORD* jobBidi) {
  return ReadPrinterBinary(printer, handle, kJobBidi, jobBidi);
}

BOOL ReadInkLevels(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, LONG* levels) {
  if (!levels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  for (size_t i = 0; i < rules.inkLevelNames.size(); ++i) {
    DWORD v = 0;
    if (readFour(k.get(), rules.inkLevelNames[i], REG_DWORD, &v)) levels[i] = static_cast<LONG>(v);
  }
  return TRUE;
}

BOOL WriteInkLevels(const CartridgeRules& rules, LPCWSTR printer, HANDLE handle, const LONG* levels) {
  if (!levels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  bool all = true;
  for (size_t i = 0; i < rules.inkLevelNames.size(); ++i)
    all = writeFour(k.get(), rules.inkLevelNames[i], REG_DWORD, static_cast<DWORD>(levels[i])) && all;
  return all;
}

BOOL ReadAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle, LONG* values) {
  if (!values) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool typesRead = false;
  DWORD count = 0;
  const DWORD combo = combinationFor(model, printer, handle, &count, &typesRead);
  if (!typesRead) return FALSE;
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  bool all = true;
  for (DWORD i = 0; i < count; ++i) {
    DWORD v = 0;
    if (readFour(k.get(), alignValueName(combo, i).c_str(), REG_BINARY, &v))
      values[i] = static_cast<LONG>(v);
    else
      all = false;
  }
  return all;
}

BOOL WriteAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle, const LONG* values) {
  if (!values) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The series follows the installed cartridges: no cartridge change may
  // slip in between reading them and writing their values.
  PrinterStoreLock lock(printer, handle);
  if (!lock.held()) return FALSE;
  bool typesRead = false;
  DWORD count = 0;
  const DWORD combo = combinationFor(model, printer, handle, &count, &typesRead);
  if (!typesRead) return FALSE;
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  bool all = true;
  for (DWORD i = 0; i < count; ++i)
    all = writeFour(k.get(), alignValueName(combo, i).c_str(), REG_BINARY, static_cast<DWORD>(values[i])) && all;
  return all && writeFour(k.get(), kAlignNeed, REG_BINARY, 0);
}

BOOL WriteDefaultAlignValues(const ModelProfileLink& model, LPCWSTR printer, HANDLE handle) {
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  DWORD counts[kMaxCombinations] = {};
  model.OEMGetNumAlignValues(counts);
  const std::array<bool, kMaxCombinations> held = combinationsTheSlotsHold(model);
  const DWORD combos = std::min<DWORD>(model.cartridges().combinationCount, std::size(kAlignPrefixes));
  bool all = true;
  for (DWORD c = 0; c < combos; ++c) {
    // A combination the slots can hold is read with at least one value,
    // though the count table gives it none: without it every document on
    // such a pair would be refused.
    const DWORD n = std::clamp<DWORD>(counts[c], held[c] ? 1 : 0, kMaxAlignValues);
    for (DWORD i = 0; i < n; ++i)
      all = writeFour(k.get(), alignValueName(c, i).c_str(), REG_BINARY,
                      static_cast<DWORD>(model.alignDefault(c, i))) && all;
  }
  return all;
}

BOOL ReadPausedJobIds(LPCWSTR printer, HANDLE handle, DWORD* ids, DWORD* bytes) {
  if (!ids || !bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  if (!k) return FALSE;
  DWORD type = 0;
  DWORD size = *bytes;
  if (!setLastFrom(RegQueryValueExW(k.get(), kPausedJobIds, nullptr, &type, reinterpret_cast<BYTE*>(ids), &size)))
    return FALSE;
  if (type != REG_BINARY || size % sizeof(DWORD) != 0) {
    SetLastError(kErrorInvalidData);
    return FALSE;
  }
  *bytes = size;
  return TRUE;
}

BOOL WritePausedJobIds(LPCWSTR printer, HANDLE handle, const DWORD* ids, DWORD bytes) {
  if (!ids && bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && setLastFrom(RegSetValueExW(k.get(), kPausedJobIds, 0, REG_BINARY,
                                         reinterpret_cast<const BYTE*>(ids), bytes));
}

BOOL ReadPrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD* value) {
  if (!name || !value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && readFour(k.get(), name, REG_DWORD, value);
}

BOOL WritePrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name, DWORD value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && writeFour(k.get(), name, REG_DWORD, value);
}

BOOL DeletePrinterValue(LPCWSTR printer, HANDLE handle, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedKey k(printer, handle);
  return k && setLastFrom(RegDeleteValueW(k.get(), name));
}

}  // namespace qv::drv
