// Install history entries and folder creation with history.
#include "engine/history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/registry_utils.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {

struct KindNames {
  const char* counter;
  const char* entry;
};
constexpr KindNames kKinds[] = {
    {"NumOfFiles", "File%u"},         {"NumOfDirs", "Dir%u"},           {"NumOfKeys", "Key%u"},
    {"NumOfValues", "Value%u"},       {"NumOfShortcuts", "Shortcut%u"}, {"NumOfDestDirs", "DestDir%u"},
};

constexpr DWORD kLastEntryNumber = 0xFFFFFFFF;

struct DefaultKey {
  std::mutex mutex;
  std::string path;
};

DefaultKey& defaultKey() {
  static DefaultKey k;
  return k;
}

}  // namespace

void SetInstallingHistoryKey(const char* keyPath) {
  std::lock_guard lock(defaultKey().mutex);
  defaultKey().path = keyPath ? keyPath : "";
}

std::string GetInstallingHistoryKey() {
  std::lock_guard lock(defaultKey().mutex);
  return defaultKey().path;
}

bool AddHistory(const char* path, int kind, const char* historyKey) {
  if (!path || kind < 0 || kind >= static_cast<int>(std::size(kKinds))) return false;
  std::string key = historyKey && *historyKey ? historyKey : GetInstallingHistoryKey();
  if (key.empty()) return false;
  const KindNames& names = kKinds[kind];
  std::string entryText = path;
  // A 32-bit installer on 64-bit Windows writes its system files where the
  // system redirects it; the uninstall must delete them there.
  if (kind == qv::setup::kHistoryFile && IsWow64()) {
    std::transform(entryText.begin(), entryText.end(), entryText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (size_t at = entryText.find("\\SYSTEM32\\"); at != std::string::npos;
         at = entryText.find("\\SYSTEM32\\", at + 10))
      entryText.replace(at, 10, "\\SYSWOW64\\");
  }
  // The install thread and the main thread both append: the counter's
  // read, the entry and the new counter go together.
  static std::mutex appending;
  std::lock_guard lock(appending);
  DWORD count = 0;
  if (CRegistry::GetValue(key.c_str(), names.counter, &count, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) count = 0;
  // The next counter would wrap to 0 and the next entry overwrite the first.
  if (count == kLastEntryNumber) return false;
  char entry[32];
  std::snprintf(entry, sizeof entry, names.entry, static_cast<unsigned>(count));
  if (CRegistry::SetValue(key.c_str(), entry, entryText.c_str(), HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return false;
  return CRegistry::SetValue(key.c_str(), names.counter, count + 1, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS;
}

bool CreateDirectoryTree(const char* path, bool record) {
  if (!path || !*path) return false;
  const std::string full = std::string(path) + "\\";
  const size_t first = full.find('\\');
  for (size_t at = full.find('\\', first + 1); at != std::string::npos; at = full.find('\\', at + 1)) {
    const std::string folder = full.substr(0, at + 1);
    // "C:\a\\b" has an empty step; it names the folder before it again.
    if (folder.size() >= 2 && folder[folder.size() - 2] == '\\') continue;
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
      if (record) AddHistory(folder.c_str(), qv::setup::kHistoryFolder);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}
