// Start-up, silent runs, the start section, the plug-and-play threads and
// shut-down of the setup program.
#include "installer_app.h"

#include <span>

#include "background_dlg.h"
#include "engine/cmd_operator.h"
#include "engine/copy_file.h"
#include "engine/external_fnt.h"
#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_network.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "engine/wait_cursor.h"
#include "init_dlg.h"
#include "pages/folder_browser.h"
#include "platform/dialogs.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/modules.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "system_requirement.h"
#include "wizard.h"

namespace {

HKEY const kRoot = HKEY_LOCAL_MACHINE;
constexpr int kFamilyWin9x = 10;
constexpr int kFamilyNt4 = 15;
constexpr DWORD kOsVersionWin9x = 1;
constexpr DWORD kOsVersionNt4 = 2;
constexpr DWORD kOsVersionNt5 = 3;
constexpr int kDriveCdRom = 3;
constexpr DWORD kPnPPeriodMs = 1000;
constexpr DWORD kPreInstallerWaitMs = 100;
constexpr DWORD kInvalidParameter = 87;
// Systems without the new-hardware wizard the PnP threads deal with:
// Windows 95, 95 OSR2, NT 3 and NT 4.
constexpr int kSystemsWithoutPnP[] = {3, 4, 11, 12};

bool readText(const std::string& key, const char* name, std::string& out) {
  char buffer[kRegistryValueBytes] = {};
  if (CRegistry::GetValue(key.c_str(), name, buffer, kRoot) != 0) return false;
  out = buffer;
  return true;
}

// The start section names tried for a mode, each with the mode it gives.
struct StartChoice {
  const char* section;
  int mode;
};
struct StartRow {
  int mode;
  int onCdRom;  // 1 on a CD-ROM, 0 elsewhere, -1 either
  StartChoice choices[4];
};
const StartRow kStartTable[] = {
    {kModeReinstall, 1,
     {{"REINST_START_INFO_CD", kModeReinstallCd},
      {"REINST_START_INFO", kModeReinstall},
      {"UNINST_START_INFO", kModeUninstall},
      {"INSTALL_START_INFO", kModeInstall}}},
    {kModeReinstall, 0,
     {{"REINST_START_INFO_LOCAL", kModeReinstallCd},
      {"REINST_START_INFO", kModeReinstall},
      {"UNINST_START_INFO", kModeUninstall},
      {"INSTALL_START_INFO", kModeInstall}}},
    {kModeUninstall, 1,
     {{"UNINST_START_INFO", kModeUninstall},
      {"REINST_START_INFO", kModeReinstall},
      {"REINST_START_INFO_CD", kModeReinstallCd},
      {"INSTALL_START_INFO", kModeInstall}}},
    {kModeUninstall, 0,
     {{"UNINST_START_INFO", kModeUninstall},
      {"REINST_START_INFO", kModeReinstall},
      {"REINST_START_INFO_LOCAL", kModeReinstallLocal},
      {"INSTALL_START_INFO", kModeInstall}}},
    {kModeDeleteAll, -1,
     {{"DELETEALL_START_INFO", kModeDeleteAll},
      {"REINST_START_INFO", kModeReinstall},
      {"UNINST_START_INFO", kModeUninstall},
      {"INSTALL_START_INFO", kModeInstall}}},
};
const StartChoice kInstallChoices[] = {{"INSTALL_START_INFO", kModeInstall}};

std::string systemText(DWORD code) {
  char text[512] = {};
  GetSystemErrorText(code, text, sizeof text);
  return text;
}

struct PreInstallerJob {
  HWND owner;
  std::string commandLine;
};

DWORD preInstallerThread(LPVOID parameter) {
  const std::unique_ptr<PreInstallerJob> job(static_cast<PreInstallerJob*>(parameter));
  GetLog().Write("Call Pre-Installer : Command ==> %s", job->commandLine.c_str());
  GetExternalFnt().Preinstall(job->commandLine.c_str(), job->owner);
  return 1;
}

DWORD pnpThread(LPVOID parameter) {
  auto* pnp = static_cast<CInstallerApp::PnPThread*>(parameter);
  // The first call comes at once, however soon the thread is stopped.
  do {
    pnp->call();
    WaitForSingleObject(pnp->wake, kPnPPeriodMs);
  } while (pnp->run.load());
  return 0;
}

// Every destination candidate (the recorded one, the data file's, the
// default made of the program's name) was refused, e.g. for a colon in the
// program's name.
constexpr const char* kNoDestinationText =
    "No valid destination directory: every candidate was refused";

// The runs that copy into the destination.
bool needsDestination(int mode) { return mode != kModeUninstall && mode != kModeDeleteAll && mode != kModeNone; }

int32_t removeHardwareWizardDialog() { return GetExternalFnt().RemoveHardwareWizardDialog(); }
int32_t setForegroundNewHardwareDialog() { return GetExternalFnt().MySetForegroundNHWdDialog(); }

}  // namespace

CInstallerApp::CInstallerApp() : app_(std::make_unique<CSetupApp>()) {}

CInstallerApp::~CInstallerApp() {
  stopPnPThread(compress_);
  stopPnPThread(active_);
  wizard_.reset();
  background_.reset();
  app_.reset();
}

void CInstallerApp::tell(const std::string& text) {
  if (silent_) {
    GetLog().Write("%s", text.c_str());
    return;
  }
  SetupMessageBox(nullptr, text.c_str(), GetProgramInfo().programName.c_str(), MB_OK);
}

BOOL CInstallerApp::InitInstance() {
  wizard_ = std::make_unique<CWizard>();
  backgroundShown_ = false;
  // A silent run has no windows from its first step on: what it would show
  // at start-up goes to the log instead.
  silent_ = ParseSetupCommandLine(arguments_.substr(0, kCommandLineBytes - 1)).silent ? 1 : 0;
  app_->silent = silent_ != 0;
  CLog& log = GetLog();
  if (!GetSetupEnv().Init()) {
    log.Write("Initilize global variable fail");
    failed_ = true;
    return FALSE;
  }
  if (!CheckSingleInstance()) {
    log.Write("There is a previous running instance of this application, so it is terminated.");
    failed_ = true;
    return FALSE;
  }
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  if (GetOptions().deviceInstall && family != kFamilyWin9x && !IsAdmin()) {
    std::string message;
    if (GetDataProfile().GetString("SYSTEM_REQUIREMENT", "MSG_IS_NOT_ADMIN", message)) {
      tell(message);
      failed_ = true;
      return FALSE;
    }
  }
  mode_ = ReadCommandLine(arguments_);
  std::string installedDestination;
  const bool installed = readText(GetInstalledKey(), "Dest_Dir", installedDestination);
  if (mode_ == kModeInstall && !installed) {
    CSystemRequirement requirement;
    if (!requirement.Check(GetOptions().usbOnly)) {
      log.Write("This system could not satisfy the installer Minimum Requirement!");
      failed_ = true;
      return FALSE;
    }
  }
  if (silent_) {
    if (installed) GetInstallState().SetDestination(installedDestination);
    // Without a destination every path of the install would name the
    // current drive, the medium's: nothing is written then.
    if (needsDestination(mode_) && GetInstallState().GetDestination().empty()) {
      log.Write("%s", kNoDestinationText);
      // What the start wrote (the language values) goes with the Installing
      // key, as at the end of every silent run.
      CRegistry::DeleteKey(GetInstallingKey().c_str(), false, kRoot);
      failed_ = true;
      return FALSE;
    }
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
        // Nothing to do: the folders the start made go again.
        undoStartUp();
        break;
    }
    return FALSE;
  }
  const int created = wizard_->CreateWizard(GetProgramInfo().programName.c_str());
  if (created != kWizardCreated) {
    log.Write(created == kWizardFailed ? "The installer initializing fail" : "The installer is already running");
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
      mutex_ = nullptr;
    }
    failed_ = true;
    return FALSE;
  }
  // Commands reach the frame through its queue and end the run through the
  // message loop.
  const HWND frame = wizard_->m_hWnd;
  app_->postToWizard = [frame](UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(frame, message, wParam, lParam) != FALSE;
  };
  wizard_->commands().quitApplication = [] { PostQuitMessage(0); };
  wizard_->commands().deleteNetworkPorts = [] { GetMyNetwork().DeleteNetPorts(); };
  wizard_->commands().deviceInstallStep = [this](DeviceInstallStep step) { onDeviceInstallStep(step); };
  if (needsDestination(mode_) && GetInstallState().GetDestination().empty() && !askForDestination()) {
    failed_ = true;
    return FALSE;
  }
  WaitPnPInstallEvents(false);
  std::string backdropSection;
  if (GetConfigProfile().GetString("DLG_COMMON", "BACKGROUND_DLG", backdropSection)) {
    background_ = std::make_unique<CBackgroundDlg>();
    if (background_->Create(backdropSection.c_str(), nullptr)) {
      backgroundShown_ = true;
      background_->ShowWindow(SW_SHOW);
      background_->UpdateWindow();
      wizard_->SetBackdrop(background_.get());
    }
  }
  DWORD backColour = 0;
  if (GetConfigProfile().GetControl("DLG_COMMON", "DLG_BACK_COLOR", &backColour))
    SetDialogBkColor(backColour, RGB(0, 0, 0));
  if (!InitWizard()) {
    log.Write("Initialize fail");
    failed_ = true;
    return FALSE;
  }
  if (GetOptions().deviceInstall && mode_ == kModeInstall) StartCompressPnPThread();
  m_pMainWnd = wizard_.get();
  WriteInstallVariables(true);
  initialised_ = true;
  if (backgroundShown_) background_->KeepBehindWizard();
  return TRUE;
}

BOOL CInstallerApp::OnIdle(LONG count) {
  if (initialised_ && !started_) {
    GetLog().Write("Start installation");
    wizard_->PostMessage(WM_USER_START, 1, 0);
    started_ = true;
  }
  return CWinApp::OnIdle(count);
}

int CInstallerApp::ExitInstance() {
  GetLog().Write("End of installation");
  // Our frame never deletes itself, so it goes here even when its window
  // could not be made.
  m_pMainWnd = nullptr;
  app_->postToWizard = nullptr;
  wizard_.reset();
  background_.reset();
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
  // Joined, not only told: they call the utility library, which goes with
  // the setup context.
  StopCompressPnPThread();
  StopActivePnPThread();
  const int code = CWinApp::ExitInstance();
  // A caller (a script, another installer) learns from the exit code alone
  // whether the run did its work.
  return failed_ ? 1 : code;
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
  if (error != ERROR_ALREADY_EXISTS) return true;
  // A silent run stops whenever another copy runs: both would change the
  // same Installing key.
  if (silent_) return false;
  const HWND other = FindWindowA(name.c_str(), nullptr);
  if (!other) return false;
  SendMessageA(other, WM_USER_ACTIVATE_WIZARD, 0, 0);
  return true;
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

int CInstallerApp::SelectStartSection(int mode) {
  CItem& items = GetItems();
  if ((items.IsAnyItemInstalled() && mode == kModeInstall) || mode == kModeReinstall) {
    DWORD language = 0;
    if (CRegistry::GetValue(GetInstalledKey().c_str(), "LangCode", &language, kRoot) == 0) {
      GetInstallState().SetInstalled(true);
      if (mode == kModeInstall && !GetOptions().network) mode = kModeReinstall;
    }
  }
  const bool onCdRom = GetDriveKind() == kDriveCdRom;
  std::span<const StartChoice> choices = kInstallChoices;
  for (const StartRow& row : kStartTable)
    if (row.mode == mode && (row.onCdRom < 0 || row.onCdRom == (onCdRom ? 1 : 0))) choices = row.choices;
  CSetupProfile& config = GetConfigProfile();
  std::string found;
  int chosen = kModeNone;
  for (const StartChoice& choice : choices) {
    if (config.FindVariantSection(choice.section, found)) {
      chosen = choice.mode;
      break;
    }
  }
  if (chosen == kModeNone) {
    GetLog().Write("Start Section is [%s]", startSection_.c_str());
    return kModeNone;
  }
  startSection_ = found;
  CRegistry::SetValue(GetInstallingKey().c_str(), "Setup_Type", static_cast<DWORD>(chosen), kRoot);
  mode_ = chosen;
  if (chosen == kModeInstall && GetOptions().temz) {
    const std::string temz = startSection_ + ".TEMZ";
    if (config.HasSection(temz.c_str())) startSection_ = temz;
  }
  GetLog().Write("Start Section is [%s]", startSection_.c_str());
  return chosen;
}

bool CInstallerApp::InitWizard() {
  CWaitCursor wait;
  CLog& log = GetLog();
  CInitDlg init(backgroundShown_ ? background_.get() : nullptr);
  UpdateBackground();
  CWnd* progress = nullptr;
  if (init.Create("INIT_WINDOW", backgroundShown_ ? background_.get() : nullptr)) {
    init.ShowWindow(SW_SHOW);
    init.UpdateWindow();
    progress = &init;
  }
  UpdateBackground();
  CItem& items = GetItems();
  if (!items.LoadItems("ITEM_INFO", progress ? progress->m_hWnd : nullptr)) {
    log.Write("Initialize installed item information fail");
    if (!GetOptions().mainOnly) return false;
  }
  if (progress) {
    progress->SetForegroundWindow();
    progress->UpdateWindow();
  }
  UpdateBackground();
  int mode = SelectStartSection(mode_);
  if (GetOptions().mainOnly) {
    mode = kModeInstall;
  } else {
    items.SetPrinterData(GetMyPrinter(), false);
    GetMyNetwork().LoadNetworkInfo("NETWORK_PRINTER_INFO");
    if (mode == kModeNone) {
      SetupMessageBox(nullptr, systemText(kInvalidParameter).c_str(), GetProgramInfo().programName.c_str(), MB_OK);
      log.Write("Invalid Parameter");
      return false;
    }
    if (mode == kModeInstall && items.GetItemCount() == 0) {
      const std::string message = CSystemRequirement::NotSupportedText();
      SetupMessageBox(nullptr, message.c_str(), GetProgramInfo().programName.c_str(), MB_OK);
      log.Write("There is no valid item!!!");
      return false;
    }
  }
  mode_ = mode;
  UpdateBackground();
  if (!wizard_->InitWizard(startSection_.c_str(), progress)) {
    SetupMessageBox(nullptr, systemText(kInvalidParameter).c_str(), GetProgramInfo().programName.c_str(), MB_OK);
    log.Write("Init Wizard fail!! [%s]", startSection_.c_str());
    return false;
  }
  if (mode == kModeInstall) {
    const CProfileSet& profiles = GetProfileSet();
    CSetupEnv& env = GetSetupEnv();
    std::string commandLine = "/P " + profiles.GetDataFile() + " /S " + env.GetSourceDir() + " /D " +
                              GetInstallState().GetDestination() + " /R " +
                              GetRegistryKeys().GetInstallingHistoryKey() + " /L " +
                              GetLanguageInfo().GetLanguageDir() + " /A " + GetLanguageInfo().GetAbbreviation();
    auto* job = new PreInstallerJob{progress ? progress->m_hWnd : nullptr, std::move(commandLine)};
    HANDLE thread = CreateThread(nullptr, 0, &preInstallerThread, job, 0, nullptr);
    if (!thread) {
      delete job;
    } else {
      // The windows stay responsive while the pre-installer runs.
      while (WaitForSingleObject(thread, kPreInstallerWaitMs) == WAIT_TIMEOUT) {
        MSG msg{};
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      CloseHandle(thread);
    }
  } else if (mode == kModeDeleteAll) {
    items.SetDeleteAllItems();
  }
  if (backgroundShown_) background_->SetForegroundWindow();
  initProgressReached_ = init.m_hWnd ? init.position() : 0;
  init.DestroyWindow();
  return true;
}

void CInstallerApp::UpdateBackground() {
  if (backgroundShown_ && background_ && background_->m_hWnd) {
    background_->Invalidate();
    background_->UpdateWindow();
  }
}

bool CInstallerApp::startPnPThread(PnPThread& pnp, int32_t (*call)(), const char* failure) {
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  for (int without : kSystemsWithoutPnP)
    if (code == without) return true;
  if (pnp.thread) return true;
  pnp.call = call;
  pnp.run = 1;
  if (!pnp.wake) pnp.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  pnp.thread = CreateThread(nullptr, 0, &pnpThread, &pnp, 0, nullptr);
  if (!pnp.thread) {
    GetLog().WriteError(GetLastError(), "%s", failure);
    pnp.run = 0;
    return false;
  }
  return true;
}

bool CInstallerApp::askForDestination() {
  GetLog().Write("%s", kNoDestinationText);
  CFolderBrowser browser;
  browser.Init(nullptr, "");
  if (browser.Browse() == kBrowseAccepted && !browser.GetPath().empty() &&
      GetInstallState().SetDestination(browser.GetPath())) {
    GetLog().Write("Change Destination directory ==> %s", GetInstallState().GetDestination().c_str());
    return true;
  }
  GetLog().Write("No destination directory was chosen");
  return false;
}

void CInstallerApp::onDeviceInstallStep(DeviceInstallStep step) {
  switch (step) {
    case DeviceInstallStep::kStopCompressPnP:
      pnpBeforeWait_ = PnPState{IsCompressPnPRunning(), IsActivePnPRunning()};
      StopCompressPnPThread();
      break;
    case DeviceInstallStep::kStartActivePnP:
      StartActivePnPThread();
      break;
    case DeviceInstallStep::kApplyPortsAndNames:
      // The wait is over: the threads go back to what they were doing
      // before it, the Active one stopped first so that its last call
      // comes before the Compress thread's first.
      if (!pnpBeforeWait_) break;
      if (!pnpBeforeWait_->active) StopActivePnPThread();
      if (pnpBeforeWait_->compress) StartCompressPnPThread();
      pnpBeforeWait_.reset();
      break;
    case DeviceInstallStep::kApplyDefaultAndShares:
      break;
  }
}

void CInstallerApp::stopPnPThread(PnPThread& pnp) {
  pnp.run = 0;
  if (pnp.wake) SetEvent(pnp.wake);
  if (pnp.thread) {
    WaitForSingleObject(pnp.thread, INFINITE);
    CloseHandle(pnp.thread);
    pnp.thread = nullptr;
  }
  if (pnp.wake) {
    CloseHandle(pnp.wake);
    pnp.wake = nullptr;
  }
}

bool CInstallerApp::StartCompressPnPThread() {
  return startPnPThread(compress_, &removeHardwareWizardDialog, "Create Compress PnP Thread error!!");
}
void CInstallerApp::StopCompressPnPThread() { stopPnPThread(compress_); }
bool CInstallerApp::StartActivePnPThread() {
  return startPnPThread(active_, &setForegroundNewHardwareDialog, "Create Active PnP Thread error!!");
}
void CInstallerApp::StopActivePnPThread() { stopPnPThread(active_); }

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

void CInstallerApp::undoStartUp() { CUtl().Uninstall(GetInstallingHistoryKey().c_str()); }

bool CInstallerApp::SilentInstall(bool reinstall) {
  if (!loadSilentItems()) return false;
  CItem& items = GetItems();
  // As the wizard's start does: with no item to install there is no
  // product, and no shortcuts or uninstall entry are made for one.
  if (items.GetItemCount() == 0) {
    tell(CSystemRequirement::NotSupportedText());
    GetLog().Write("There is no valid item!!!");
    undoStartUp();
    return false;
  }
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
  // The destination folders the start made are this run's own: an uninstall,
  // also one with nothing installed, leaves none of them behind.
  undoStartUp();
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
