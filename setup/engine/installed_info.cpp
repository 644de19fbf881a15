// The install record of a run, saved under the Installed key.
#include "engine/installed_info.h"

#include <string>

#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/item_access.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"

namespace {

constexpr DWORD kInstalledByLibrary = 2;  // "InstallNow" once the installer library installed the item

std::string readText(const std::string& key, const char* name, bool& found) {
  char buffer[kRegistryValueBytes] = {};
  found = CRegistry::GetValue(key.c_str(), name, buffer, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS;
  return found ? buffer : "";
}

// An item is worth keeping when a later run can uninstall it: by its own
// command, or by the value its installer library left under UninstallInfo.
bool canBeUninstalled(const std::string& itemKey) {
  bool found = false;
  const std::string command = readText(itemKey, "UninstCmd", found);
  if (found) return !command.empty();
  const std::string valueName = readText(itemKey, "Uninstall_Value_Name", found);
  if (valueName.empty()) return false;
  return !readText(GetRegistryKeys().GetUninstallInfoKey(), valueName.c_str(), found).empty();
}

void copyValues(const std::string& from, const std::string& to) {
  CRegistry::CopyKey(from.c_str(), to.c_str(), false, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE);
}

}  // namespace

bool SaveInstalledInfo() {
  const std::string installing = GetInstallingKey();
  const std::string installed = GetInstalledKey();
  copyValues(installing, installed);
  if (CItemAccess* items = GetItemAccess()) {
    for (int i = 0, n = items->GetItemCount(); i < n; ++i) {
      const std::string section = items->GetItemSection(i);
      if (section.empty()) continue;
      const std::string relative = "\\Items\\" + section;
      const std::string itemKey = installing + relative;
      DWORD installNow = 0;
      if (CRegistry::GetValue(itemKey.c_str(), "InstallNow", &installNow, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS ||
          installNow != kInstalledByLibrary)
        continue;
      if (canBeUninstalled(itemKey)) copyValues(itemKey, installed + relative);
    }
    for (int i = 0, n = items->GetShortcutCount(); i < n; ++i) {
      const std::string name = items->GetShortcutName(i);
      if (name.empty()) continue;
      const std::string relative = "\\Shortcut\\" + name;
      copyValues(installing + relative, installed + relative);
    }
  }
  CRegistryKeys& keys = GetRegistryKeys();
  CopyHistory(keys.GetInstallingHistoryKey().c_str(), keys.GetInstalledHistoryKey().c_str());
  return true;
}
