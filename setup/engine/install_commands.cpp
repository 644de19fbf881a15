// The commands that close an install (shortcuts, uninstall entry, the
// install record), remove the product, start programs and end the run.
#include <cstdio>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/copy_file.h"
#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/installed_info.h"
#include "engine/item_access.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "platform/dialogs.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

// The uninstaller's copy in the Windows folder when the temporary folder
// takes none.
constexpr const char* kFallbackUninstallerName = "qxUninst.exe";

std::string fileName(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool CCmdOperator::CreateShortcuts() {
  CItemAccess* items = GetItemAccess();
  if (!items) return true;
  const std::string installing = GetInstallingKey();
  for (int i = 0, n = items->GetShortcutCount(); i < n; ++i) {
    const std::string name = items->GetShortcutName(i);
    if (name.empty() || !IsSectionSupported(name.c_str())) continue;
    const std::string key = installing + "\\Shortcut\\" + name;
    if (GetExternalFnt().MyCreateShortCut(0, installing.c_str(), key.c_str()) == 0) continue;
    GetLog().Write("Create Shorcut [%s]", key.c_str());
    DWORD remove = 0;
    char path[kRegistryValueBytes] = {};
    if (CRegistry::GetValue(key.c_str(), "Delete", &remove, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS && remove != 0 &&
        CRegistry::GetValue(key.c_str(), "Shortcut_Path", path, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS)
      AddHistory(path, qv::setup::kHistoryShortcut);
  }
  return true;
}

bool CCmdOperator::InstallUpdate(COMMAND_STRUCT&) {
  CreateShortcuts();
  if (CItemAccess* items = GetItemAccess()) items->CreateUninstallEntry();
  GetLog().Write("Save Installed Registry Key");
  // Only a folder this product made is the product's to remove; one the
  // user had before stays whatever it holds.
  const std::string installDir = GetInstallState().GetInstallDir();
  CRegistryKeys& keys = GetRegistryKeys();
  if (HistoryHasEntry(keys.GetInstallingHistoryKey().c_str(), qv::setup::kHistoryFolder, installDir) ||
      HistoryHasEntry(keys.GetInstalledHistoryKey().c_str(), qv::setup::kHistoryFolder, installDir))
    AddHistory(installDir.c_str(), qv::setup::kHistoryDestinationFolder);
  if (GetOptions().deviceInstall) completeDeviceInstall();
  SaveInstalledInfo();
  return true;
}

void CCmdOperator::deviceStep(DeviceInstallStep step) {
  if (deviceInstallStep) deviceInstallStep(step);
}

void CCmdOperator::completeDeviceInstall() {
  CInstallState& state = GetInstallState();
  // The printers the run installed get the settings the items asked for,
  // unless the script's own commands set them.
  const bool applyPrinterSettings = !GetOptions().autoPrinterCommand && state.IsPrinterInstalled();
  CMyPrinter& printers = GetMyPrinter();
  if (applyPrinterSettings) {
    printers.ApplyDefaultPrinter(false);
    printers.ApplyPrinterShares();
  }
  deviceStep(DeviceInstallStep::kApplyDefaultAndShares);
  if (state.IsDeviceConnected(false)) {
    deviceStep(DeviceInstallStep::kStopCompressPnP);
    SendCommand("CT_REFRESH_SYSTEM");
    deviceStep(DeviceInstallStep::kStartActivePnP);
    WaitPnPInstallEvents(true);
    if (state.IsPrinterInstalled()) printers.DiagnoseInstalledPrinters();
  }
  if (applyPrinterSettings) {
    printers.ApplyPrinterPorts();
    printers.ApplyPrinterNames();
    printers.ApplyDefaultPrinter(true);
  }
  deviceStep(DeviceInstallStep::kApplyPortsAndNames);
}

bool CCmdOperator::DeleteAll(COMMAND_STRUCT&) {
  CItemAccess* items = GetItemAccess();
  if (items && items->HasInstalledItem()) return false;
  const std::string uninstaller = GetExternalFnt().GetUninstallerPath();
  std::string copy = GetSystemInfo().GetTempDir() + "\\" + fileName(uninstaller);
  if (!CopyOneFile(uninstaller.c_str(), copy.c_str(), true)) {
    copy = GetSystemInfo().GetWindowsDir() + "\\" + kFallbackUninstallerName;
    if (!CopyOneFile(uninstaller.c_str(), copy.c_str(), true)) copy.clear();
  }
  if (copy.empty()) {
    GetLog().Write("Copy uninstaller fail. create uninstall process fail!!");
  } else {
    char arguments[kLogLineBytes];
    std::snprintf(arguments, sizeof arguments, "/P\"%s\" /I0x%x", GetInstallState().GetInstallDir().c_str(),
                  static_cast<unsigned>(GetCurrentProcessId()));
    if (HANDLE process = ExeFileNoWait(copy.c_str(), arguments)) CloseHandle(process);
  }
  CRegistryKeys& keys = GetRegistryKeys();
  CUtl().Uninstall(keys.GetInstalledHistoryKey().c_str());
  if (items) items->DeleteUninstallEntry();
  CRegistry::DeleteKey(keys.GetInstalledKey().c_str(), false, HKEY_LOCAL_MACHINE);
  RestoreSetupSourcePath();
  return true;
}

bool CCmdOperator::AppTerminate(bool removeNetworkPorts) {
  CRegistryKeys& keys = GetRegistryKeys();
  CopyHistory(keys.GetInstallingHistoryKey().c_str(), keys.GetInstalledHistoryKey().c_str());
  CItemAccess* items = GetItemAccess();
  if (!items || !items->IsAnyItemInstalled()) {
    if (removeNetworkPorts && GetOptions().network && deleteNetworkPorts) deleteNetworkPorts();
    CUtl().Uninstall(keys.GetInstalledHistoryKey().c_str());
    // The system's uninstall entry names the program the undo just removed;
    // a run that installed nothing (no item checked) had made it.
    if (items) items->DeleteUninstallEntry();
    CRegistry::DeleteKey(keys.GetInstalledKey().c_str(), false, HKEY_LOCAL_MACHINE);
  }
  CRegistry::DeleteKey(keys.GetInstallingKey().c_str(), false, HKEY_LOCAL_MACHINE);
  terminateRequested_ = true;
  if (quitApplication) quitApplication();
  return true;
}
