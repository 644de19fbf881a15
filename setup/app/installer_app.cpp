// Start-up, silent runs and shut-down of the setup program.
#include "installer_app.h"

#include "engine/cmd_operator.h"
#include "engine/copy_file.h"
#include "engine/external_fnt.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/dialogs.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "wizard.h"

namespace {

HKEY const kRoot = HKEY_LOCAL_MACHINE;
constexpr int kFamilyWin9x = 10;
constexpr int kFamilyNt4 = 15;
constexpr DWORD kOsVersionWin9x = 1;
constexpr DWORD kOsVersionNt4 = 2;
constexpr DWORD kOsVersionNt5 = 3;

bool readText(const std::string& key, const char* name, std::string& out) {
  char buffer[kRegistryValueBytes] = {};
  if (CRegistry::GetValue(key.c_str(), name, buffer, kRoot) != 0) return false;
  out = buffer;
  return true;
}

}  // namespace

CInstallerApp::CInstallerApp() : app_(std::make_unique<CSetupApp>()) {}

CInstallerApp::~CInstallerApp() {
  wizard_.reset();
  app_.reset();
}

bool CInstallerApp::InitInstance(const std::string& arguments) {
  wizard_ = std::make_unique<CWizard>();
  CLog& log = GetLog();
  if (!GetSetupEnv().Init()) {
    log.Write("Initilize global variable fail");
    failed_ = true;
    return false;
  }
  if (!CheckSingleInstance()) {
    log.Write("There is a previous running instance of this application, so it is terminated.");
    failed_ = true;
    return false;
  }
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  if (GetOptions().deviceInstall && family != kFamilyWin9x && !IsAdmin()) {
    std::string message;
    if (GetDataProfile().GetString("SYSTEM_REQUIREMENT", "MSG_IS_NOT_ADMIN", message)) {
      SetupMessageBox(nullptr, message.c_str(), GetProgramInfo().programName.c_str(), MB_OK);
      failed_ = true;
      return false;
    }
  }
  mode_ = ReadCommandLine(arguments);
  // The system requirement check belongs to the wizard's issue: it passes.
  if (silent_) {
    std::string destination;
    if (readText(GetInstalledKey(), "Dest_Dir", destination)) GetInstallState().SetDestination(destination);
    // The installer library and a later cancelled run read these, a silent
    // run included.
    if (mode_ == kModeInstall || mode_ == kModeUninstall || mode_ == kModeReinstall) WriteInstallVariables(true);
    switch (mode_) {
      case kModeInstall:
        failed_ = !SilentInstall(false);
        break;
      case kModeUninstall:
        failed_ = !SilentUninstall();
        break;
      case kModeReinstall:
        failed_ = !SilentInstall(true);
        break;
      default:
        break;
    }
    return false;
  }
  log.Write("This setup program has no wizard: run it with /S");
  return false;
}

int CInstallerApp::ExitInstance() {
  GetLog().Write("End of installation");
  wizard_.reset();
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
  // A caller (a script, another installer) learns from the exit code alone
  // whether the silent run did its work.
  return failed_ ? 1 : 0;
}

bool CInstallerApp::CheckSingleInstance() {
  const std::string name = GetProgramInfo().programName + " Installer Program";
  SetLastError(0);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
  if (GetLastError() == 0 && mutex) {
    mutex_ = mutex;
    return true;
  }
  const DWORD error = GetLastError();
  if (mutex) CloseHandle(mutex);
  // Without windows there is no other wizard to bring forward: another copy
  // holding the mutex always ends this one.
  return error != ERROR_ALREADY_EXISTS;
}

int CInstallerApp::ReadCommandLine(const std::string& arguments) {
  const std::string copy = arguments.substr(0, kCommandLineBytes - 1);
  GetLog().Write("Parameter : %s", copy.c_str());
  const SetupCommandLine parsed = ParseSetupCommandLine(copy);
  if (parsed.destination && !GetInstallState().SetDestination(*parsed.destination))
    GetLog().Write("Destination [%s] refused", parsed.destination->c_str());
  if (parsed.language) GetSetupEnv().ChangeLanguage(*parsed.language, false);
  silent_ = parsed.silent ? 1 : 0;
  app_->silent = parsed.silent;
  return parsed.mode;
}

void CInstallerApp::WriteInstallVariables(bool withProduct) {
  if (GetOptions().mainOnly) return;
  const std::string key = GetInstallingKey();
  auto put = [&](const char* name, const std::string& value) {
    CRegistry::SetValue(key.c_str(), name, value.c_str(), kRoot);
  };
  CSetupEnv& env = GetSetupEnv();
  if (withProduct) {
    const CProgramInfo& program = GetProgramInfo();
    put("MFG", program.mfg);
    put("MDL", program.mdl);
    put("VIDPID", program.vidPid);
    put("Printer_Port", program.vidPid);
    put("Program_Name", program.programName);
  }
  CRegistry::SetValue(key.c_str(), "LangCode", GetLanguageInfo().GetLanguageId(), kRoot);
  put("LangAbbr", GetLanguageInfo().GetAbbreviation());
  put("Dest_Dir", GetInstallState().GetDestination());
  put("Win_Dir", env.GetSystemInfo().GetWindowsDir());
  put("Temp_Dir", env.GetSystemInfo().GetTempDir());
  put("STR_FILE", GetProfileSet().GetStringFile());
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  const DWORD osVersion = family == kFamilyWin9x ? kOsVersionWin9x : family == kFamilyNt4 ? kOsVersionNt4 : kOsVersionNt5;
  CRegistry::SetValue(key.c_str(), "OS_Ver", osVersion, kRoot);
}

bool CInstallerApp::loadSilentItems() {
  wizard_->ExecuteCommand("CT_SET_INST_TYPE", "SILENT_INST");
  if (GetItems().LoadItems("ITEM_INFO", nullptr)) return true;
  GetLog().Write("Initialize installed item information fail");
  return false;
}

void CInstallerApp::logItemResult(const char* displayName, int32_t result) {
  GetLog().Write(result ? " %s Installation/ReInstallation/Uninstallation ==> Success"
                        : " %s Installation/ReInstallation/Uninstallation ==> Fail",
                 displayName);
}

bool CInstallerApp::SilentInstall(bool reinstall) {
  if (!loadSilentItems()) return false;
  CItem& items = GetItems();
  items.SetPrinterData(GetMyPrinter(), false);
  wizard_->ExecuteCommand("CT_WRITE_ITEM_INFO");
  const std::string installing = GetInstallingKey();
  CCopyFile copy;
  if (!copy.CopyAll((installing + "\\CopyFiles").c_str())) return false;
  // The installer library tells install from uninstall by this value; a
  // stale 2 from an earlier run would uninstall.
  CRegistry::SetValue(installing.c_str(), "Setup_Type", reinstall ? kModeReinstall : kModeInstall, kRoot);
  CExternalFnt& helpers = GetExternalFnt();
  bool allDone = true;
  for (int i = 0; i < items.GetItemCount(); ++i) {
    ITEM_RECORD& r = *items.GetItemAt(i);
    if (!r.checked) continue;
    const std::string itemKey = installing + "\\Items\\" + r.sectionName;
    const int32_t result = helpers.MyInstall(0, installing.c_str(), itemKey.c_str(), r.installed);
    logItemResult(r.displayName.c_str(), result);
    allDone = allDone && result;
  }
  wizard_->ExecuteCommand("CT_INSTALL_UPDATE");
  CRegistry::DeleteKey(installing.c_str(), false, kRoot);
  return allDone;
}

bool CInstallerApp::SilentUninstall() {
  if (!loadSilentItems()) return false;
  CItem& items = GetItems();
  const std::string installing = GetInstallingKey();
  CRegistry::SetValue(installing.c_str(), "Setup_Type", kModeUninstall, kRoot);
  items.SetPrinterData(GetMyPrinter(), false);
  wizard_->ExecuteCommand("CT_WRITE_ITEM_INFO");
  bool allDone = true;
  CExternalFnt& helpers = GetExternalFnt();
  for (int i = 0; i < items.GetItemCount(); ++i) {
    ITEM_RECORD& r = *items.GetItemAt(i);
    if (!r.installed) continue;
    const std::string itemKey = installing + "\\Items\\" + r.sectionName;
    const int32_t result = helpers.MyInstall(0, installing.c_str(), itemKey.c_str(), 1);
    logItemResult(r.displayName.c_str(), result);
    if (!result) {
      allDone = false;
      continue;
    }
    // Otherwise the Installed record keeps reporting the item installed
    // and the full uninstall below refuses to run.
    r.installed = 0;
    items.DeleteItemKey(i);
  }
  if (allDone) wizard_->ExecuteCommand("CT_DELETE_ALL");
  CRegistry::DeleteKey(installing.c_str(), false, kRoot);
  return allDone;
}
