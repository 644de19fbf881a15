// Undoing an install history and merging one into another.
#include "engine/install_history.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/copy_file.h"
#include "engine/history.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;
using qv::setup::HistoryKind;

constexpr DWORD kForceDelete = 1;  // SUOI_FORCEDELETE

struct HistoryKindNames {
  HistoryKind kind;
  const char* counter;
  const char* entry;  // the entry's name without its number
};
constexpr HistoryKindNames kValues = {qv::setup::kHistoryValue, "NumOfValues", "Value"};
constexpr HistoryKindNames kKeys = {qv::setup::kHistoryKey, "NumOfKeys", "Key"};
constexpr HistoryKindNames kFiles = {qv::setup::kHistoryFile, "NumOfFiles", "File"};
constexpr HistoryKindNames kFolders = {qv::setup::kHistoryFolder, "NumOfDirs", "Dir"};
constexpr HistoryKindNames kDestinationFolders = {qv::setup::kHistoryDestinationFolder, "NumOfDestDirs", "DestDir"};
constexpr HistoryKindNames kShortcuts = {qv::setup::kHistoryShortcut, "NumOfShortcuts", "Shortcut"};
// The order CopyHistory appends in.
constexpr HistoryKindNames kCopyOrder[] = {kValues, kKeys, kFiles, kFolders, kDestinationFolders, kShortcuts};

struct RootName {
  const char* name;
  HKEY root;
};
const RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},       {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_USERS", HKEY_USERS},                       {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

HKEY rootNamed(std::string_view name) {
  for (const RootName& r : kRoots)
    if (text::equalsIgnoreCase(name, r.name)) return r.root;
  return nullptr;
}

// The number of an entry's value name ("File12" of "File"), as AddHistory
// writes it: decimal digits without a leading zero.
std::optional<DWORD> entryNumber(std::string_view name, std::string_view entry) {
  if (name.size() <= entry.size() || !text::equalsIgnoreCase(name.substr(0, entry.size()), entry)) return std::nullopt;
  const std::string_view digits = name.substr(entry.size());
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<DWORD>(n);
}

// The numbers of the kind's entries that exist ("File0", "File7" ...), in
// order. The counter says only whether the kind was ever recorded: another
// program may leave it at any value, and a walk up to it would read one
// value per number whether an entry exists or not.
std::vector<DWORD> entryNumbers(const char* key, const HistoryKindNames& kind) {
  std::vector<DWORD> numbers;
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return numbers;
  for (DWORD index = 0;; ++index) {
    char name[kRegistryNameBytes];
    DWORD size = sizeof name;
    const LONG e = RegEnumValueA(h, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_MORE_DATA) continue;  // a name longer than any entry's
    if (e != ERROR_SUCCESS) break;
    if (auto n = entryNumber(std::string_view(name, size), kind.entry)) numbers.push_back(*n);
  }
  RegCloseKey(h);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Calls `each` for the kind's entries, first to last or back, when the
// counter can be read.
template <typename Each>
void forEachEntry(const char* key, const HistoryKindNames& kind, bool lastFirst, Each each) {
  DWORD count = 0;
  if (CRegistry::GetValue(key, kind.counter, &count, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return;
  std::vector<DWORD> numbers = entryNumbers(key, kind);
  if (lastFirst) std::reverse(numbers.begin(), numbers.end());
  for (DWORD i : numbers) {
    const std::string name = kind.entry + std::to_string(i);
    char value[kRegistryValueBytes] = {};
    if (CRegistry::GetValue(key, name.c_str(), value, HKEY_LOCAL_MACHINE, sizeof value) != ERROR_SUCCESS) continue;
    each(std::string(value));
  }
}

void deleteValueEntry(const std::string& entry) {
  const size_t first = entry.find('\\');
  const size_t last = entry.rfind('\\');
  if (first == std::string::npos || first == last) return;
  const HKEY root = rootNamed(std::string_view(entry).substr(0, first));
  if (!root) return;
  const std::string key = entry.substr(first + 1, last - first - 1);
  CRegistry::DeleteValue(key.c_str(), entry.substr(last + 1).c_str(), root);
}

void deleteKeyEntry(const std::string& entry) {
  const size_t first = entry.find('\\');
  if (first == std::string::npos) return;
  const HKEY named = rootNamed(std::string_view(entry).substr(0, first));
  CRegistry::DeleteKey(entry.substr(first + 1).c_str(), true, named ? named : HKEY_LOCAL_MACHINE);
}

}  // namespace

CUtl::CUtl() {
  setupApi_ = LoadLibraryA("Setupapi.dll");
  if (FARPROC f = setupApi_ ? GetProcAddress(setupApi_, "SetupUninstallOEMInfA") : nullptr)
    uninstallOemInf_ = reinterpret_cast<UninstallOemInf>(reinterpret_cast<void (*)()>(f));
}

CUtl::~CUtl() {
  if (setupApi_) FreeLibrary(setupApi_);
}

bool CUtl::Uninstall(const char* historyKey) {
  if (!historyKey || !*historyKey) return false;
  forEachEntry(historyKey, kValues, true, deleteValueEntry);
  forEachEntry(historyKey, kKeys, true, deleteKeyEntry);
  forEachEntry(historyKey, kFiles, true, [&](const std::string& path) {
    if (uninstallOemInf_ && IsInfFile(path.c_str())) {
      const std::string name = path.substr(path.rfind('\\') + 1);
      if (uninstallOemInf_(name.c_str(), kForceDelete, nullptr))
        GetLog().Write("%s file uninstalled", path.c_str());
      else
        GetLog().WriteError(GetLastError(), "%s", name.c_str());
    }
    DeleteOneFile(path.c_str());
  });
  // A recorded folder may hold what others put there since, or held it
  // before the install: only an empty one goes.
  std::vector<std::string> folders;
  auto removeWhenEmpty = [&](const std::string& path) {
    DeleteDirectoryTree(path.c_str(), false);
    folders.push_back(path);
  };
  forEachEntry(historyKey, kDestinationFolders, true, removeWhenEmpty);
  forEachEntry(historyKey, kFolders, true, removeWhenEmpty);
  for (const std::string& path : folders)
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      GetLog().Write("Folder kept, it is not empty [%s]", path.c_str());
  forEachEntry(historyKey, kShortcuts, true,
               [](const std::string& path) { DeleteFileAndEmptyParents(path.c_str(), false); });
  return true;
}

bool HistoryHasEntry(const char* historyKey, int kind, const std::string& path) {
  if (!historyKey || !*historyKey) return false;
  const auto sameFolder = [](std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == '\\') a.remove_suffix(1);
    while (!b.empty() && b.back() == '\\') b.remove_suffix(1);
    return text::equalsIgnoreCase(a, b);
  };
  bool found = false;
  for (const HistoryKindNames& k : kCopyOrder)
    if (k.kind == kind)
      forEachEntry(historyKey, k, false, [&](const std::string& entry) { found = found || sameFolder(entry, path); });
  return found;
}

bool CopyHistory(const char* sourceKey, const char* destinationKey) {
  if (!sourceKey || !*sourceKey || !destinationKey || !*destinationKey) return true;
  // Appending a history to itself would double it and then delete it all.
  if (text::equalsIgnoreCase(sourceKey, destinationKey)) return true;
  for (const HistoryKindNames& kind : kCopyOrder)
    forEachEntry(sourceKey, kind, false,
                 [&](const std::string& entry) { AddHistory(entry.c_str(), kind.kind, destinationKey); });
  CRegistry::DeleteKey(sourceKey, false, HKEY_LOCAL_MACHINE);
  return true;
}

bool IsInfFile(const char* path) {
  if (!path) return false;
  const char* dot = std::strrchr(path, '.');
  return dot && text::equalsIgnoreCase(dot + 1, "inf");
}
