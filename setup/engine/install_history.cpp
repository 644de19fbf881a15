// Undoing an install history and merging one into another.
#include "engine/install_history.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/copy_file.h"
#include "engine/history.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;
using qv::setup::HistoryKind;

constexpr DWORD kForceDelete = 1;  // SUOI_FORCEDELETE

struct KindNames {
  HistoryKind kind;
  const char* counter;
  const char* entry;
};
constexpr KindNames kValues = {qv::setup::kHistoryValue, "NumOfValues", "Value%d"};
constexpr KindNames kKeys = {qv::setup::kHistoryKey, "NumOfKeys", "Key%d"};
constexpr KindNames kFiles = {qv::setup::kHistoryFile, "NumOfFiles", "File%d"};
constexpr KindNames kFolders = {qv::setup::kHistoryFolder, "NumOfDirs", "Dir%d"};
constexpr KindNames kDestinationFolders = {qv::setup::kHistoryDestinationFolder, "NumOfDestDirs", "DestDir%d"};
constexpr KindNames kShortcuts = {qv::setup::kHistoryShortcut, "NumOfShortcuts", "Shortcut%d"};
// The order CopyHistory appends in.
constexpr KindNames kCopyOrder[] = {kValues, kKeys, kFiles, kFolders, kDestinationFolders, kShortcuts};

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

// Calls `each` for the kind's entries from `first` to `last` or back, when
// the counter can be read.
template <typename Each>
void forEachEntry(const char* key, const KindNames& kind, bool lastFirst, Each each) {
  DWORD count = 0;
  if (CRegistry::GetValue(key, kind.counter, &count, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return;
  for (DWORD step = 0; step < count; ++step) {
    const DWORD i = lastFirst ? count - 1 - step : step;
    char name[32];
    std::snprintf(name, sizeof name, kind.entry, static_cast<int>(i));
    char value[kRegistryValueBytes] = {};
    if (CRegistry::GetValue(key, name, value, HKEY_LOCAL_MACHINE, sizeof value) != ERROR_SUCCESS) continue;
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
  forEachEntry(historyKey, kDestinationFolders, true,
               [](const std::string& path) { DeleteDirectoryTree(path.c_str(), true); });
  forEachEntry(historyKey, kFolders, true, [](const std::string& path) { DeleteDirectoryTree(path.c_str(), false); });
  forEachEntry(historyKey, kShortcuts, true,
               [](const std::string& path) { DeleteFileAndEmptyParents(path.c_str(), false); });
  return true;
}

bool CopyHistory(const char* sourceKey, const char* destinationKey) {
  if (!sourceKey || !*sourceKey || !destinationKey || !*destinationKey) return true;
  // Appending a history to itself would double it and then delete it all.
  if (text::equalsIgnoreCase(sourceKey, destinationKey)) return true;
  for (const KindNames& kind : kCopyOrder)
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
