#include "uiplugin/oem_inf.h"

#include <algorithm>
#include <array>

#include "drvcommon/printer_store.h"
#include "platform/files.h"
#include "platform/file_ops.h"
#include "platform/lasterror.h"
#include "platform/machine/wide_case.h"
#include "uiplugin/events.h"

namespace qv::ui {
namespace {

constexpr WCHAR kOemInfValue[] = u"OemInf";
constexpr std::u16string_view kInfFolder = u"\\inf\\";
constexpr std::u16string_view kOemInfPattern = u"oem*.inf";
constexpr WCHAR kTempPrefix[] = u"DT";
// The value is read into a buffer of this many bytes.
constexpr DWORD kOemInfBytes = 260;
// A store holds its value at once; the descent looks a few levels down at most.
constexpr int kMaxDescents = 8;
constexpr size_t kMaxKeyNameChars = 255;


// %windir%\inf\, the system directory's parent folder.
std::u16string infFolder() {
  std::array<WCHAR, MAX_PATH> system{};
  const UINT n = GetSystemDirectoryW(system.data(), system.size());
  std::u16string_view dir(system.data(), n < system.size() ? n : 0);
  dir = dir.substr(0, dir.rfind(u'\\') == std::u16string_view::npos ? dir.size() : dir.rfind(u'\\'));
  return std::u16string(dir) + std::u16string(kInfFolder);
}

class ScopedKey {
 public:
  ScopedKey(HKEY root, const std::u16string& path, REGSAM access) {
    if (RegOpenKeyExW(root, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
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

std::optional<std::u16string> firstSubkey(HKEY key) {
  std::array<WCHAR, kMaxKeyNameChars + 1> name{};
  DWORD chars = name.size();
  if (RegEnumKeyExW(key, 0, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  return std::u16string(name.data(), chars);
}

std::u16string storesRoot() {
  std::u16string root(drv::kStoreRoot);
  root.pop_back();  // no trailing separator
  return root;
}

}  // namespace

std::u16string storedText(const BYTE* data, size_t bytes) {
  std::u16string text(bytes / sizeof(WCHAR), u'\0');
  if (!text.empty()) std::copy_n(data, text.size() * sizeof(WCHAR), reinterpret_cast<BYTE*>(text.data()));
  text.resize(std::min(text.find(u'\0'), text.size()));
  return text;
}

bool isPlainOemInfName(std::u16string_view name) {
  if (name.size() < 7 || name.size() >= MAX_PATH) return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c == 0) return false;
  return platform::wide::equalsIgnoreCase(name.substr(0, 3), u"oem") &&
         platform::wide::equalsIgnoreCase(name.substr(name.size() - 4), u".inf");
}

std::vector<std::u16string> driversStores(std::u16string_view driver) {
  std::vector<std::u16string> stores;
  ScopedKey root(HKEY_LOCAL_MACHINE, storesRoot(), KEY_READ);
  if (!root) return stores;
  std::array<WCHAR, kMaxKeyNameChars + 1> name{};
  for (DWORD i = 0;; ++i) {
    DWORD chars = name.size();
    if (RegEnumKeyExW(root.get(), i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string_view found(name.data(), chars);
    if (isDriversStore(found, driver)) stores.emplace_back(found);
  }
  return stores;
}

void RecordNewestOemInf(LPCWSTR printerName) {
  const std::u16string pattern = infFolder() + std::u16string(kOemInfPattern);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  WIN32_FIND_DATAW newest = found;
  auto later = [](const FILETIME& a, const FILETIME& b) {
    return a.dwHighDateTime != b.dwHighDateTime ? a.dwHighDateTime > b.dwHighDateTime
                                                : a.dwLowDateTime > b.dwLowDateTime;
  };
  while (FindNextFileW(find, &found))
    if (later(found.ftCreationTime, newest.ftCreationTime)) newest = found;
  FindClose(find);
  HKEY store = nullptr;
  if (!drv::OpenPrinterRegistryKey(printerName, nullptr, &store)) return;
  const std::u16string_view name(newest.cFileName);
  RegSetValueExW(store, kOemInfValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.data()),
                 static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(store);
}

BOOL DriverHasOemInf(std::u16string_view driver) {
  const std::vector<std::u16string> stores = driversStores(driver);
  if (stores.size() != 1) return TRUE;
  return FindOemInf(std::u16string(drv::kStoreRoot) + stores.front()) ? TRUE : FALSE;
}

std::optional<std::u16string> FindOemInf(std::u16string path) {
  for (int depth = 0; depth <= kMaxDescents; ++depth) {
    ScopedKey key(HKEY_LOCAL_MACHINE, path, KEY_READ);
    if (!key) return std::nullopt;
    std::array<BYTE, kOemInfBytes> raw{};
    DWORD bytes = raw.size();
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), kOemInfValue, nullptr, &type, raw.data(), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      return storedText(raw.data(), std::min<size_t>(bytes, raw.size()));
    }
    const std::optional<std::u16string> first = firstSubkey(key.get());
    if (!first) return std::nullopt;
    ScopedKey child(HKEY_LOCAL_MACHINE, path + u"\\" + *first, KEY_READ);
    const std::optional<std::u16string> second = child ? firstSubkey(child.get()) : std::nullopt;
    if (!second) return std::nullopt;
    path += u"\\" + *first + u"\\" + *second;
  }
  return std::nullopt;
}

void DeleteOemInfFile(std::u16string_view name) {
  if (!isPlainOemInfName(name)) return;
  const std::u16string path = infFolder() + std::u16string(name);
  if (!DeleteFileW(path.c_str())) MoveToTempName(path.c_str());
}

void MoveToTempName(LPCWSTR path) {
  std::array<WCHAR, MAX_PATH> folder{};
  std::array<WCHAR, MAX_PATH> temp{};
  const DWORD n = GetTempPathW(folder.size(), folder.data());
  if (n == 0 || n >= folder.size()) return;
  if (GetTempFileNameW(folder.data(), kTempPrefix, 0, temp.data()) == 0) return;
  if (DeleteFileW(temp.data())) MoveFileW(path, temp.data());
}

}  // namespace qv::ui
