// The setup program's application object (CInstallerApp): start-up through
// the command line, the single-instance check and the system requirement
// check; then either a silent install, reinstall or uninstall that ends at
// once, or the wizard: backdrop, init window, items, start section, pages,
// and the message loop whose first idle moment starts the wizard.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "command_line.h"
#include "engine/cmd_operator.h"
#include "framework/win_app.h"
#include "platform/types.h"

class CSetupApp;
class CWizard;
class CBackgroundDlg;

class CInstallerApp : public CWinApp {
 public:
  CInstallerApp();
  ~CInstallerApp() override;

  // The text after the program's path, read by InitInstance.
  void SetArguments(std::string arguments) { arguments_ = std::move(arguments); }

  // False: the program ends (a silent run always ends here).
  BOOL InitInstance() override;
  // Also after a false start. The exit code: 1 when the run failed to
  // start or to do what a silent run was asked, else WM_QUIT's.
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;

  bool CheckSingleInstance();
  int ReadCommandLine(const std::string& arguments);
  // The start section for the mode, recorded as Setup_Type; 0 for none.
  int SelectStartSection(int mode);
  bool InitWizard();
  void WriteInstallVariables(bool withProduct);
  void UpdateBackground();
  bool SilentInstall(bool reinstall);
  bool SilentUninstall();

  // The plug-and-play threads: each calls its utility function every
  // second until stopped. Stopping wakes the thread and waits for its end,
  // so nothing calls the utility library once it is unloaded.
  bool StartCompressPnPThread();
  void StopCompressPnPThread();
  bool StartActivePnPThread();
  void StopActivePnPThread();
  bool IsCompressPnPRunning() const { return compress_.thread != nullptr; }
  bool IsActivePnPRunning() const { return active_.thread != nullptr; }

  bool isSilent() const { return silent_ != 0; }
  int mode() const { return mode_; }
  const std::string& startSection() const { return startSection_; }
  CWizard* wizard() { return wizard_.get(); }
  CBackgroundDlg* backdrop() { return background_.get(); }
  // Where the init window's bar stood when start-up took it down.
  int initProgressReached() const { return initProgressReached_; }

  // One plug-and-play thread: its run flag, wake-up event and thread.
  struct PnPThread {
    std::atomic<int> run{0};
    HANDLE wake = nullptr;
    HANDLE thread = nullptr;
    int32_t (*call)() = nullptr;
  };

 private:
  bool loadSilentItems();
  // Undoes what the start-up recorded in the Installing history (the
  // destination folders it made).
  void undoStartUp();
  void logItemResult(const char* displayName, int32_t result);
  // Shows a start-up message, or logs it in a silent run, which has no windows.
  void tell(const std::string& text);
  bool startPnPThread(PnPThread& pnp, int32_t (*call)(), const char* failure);
  void stopPnPThread(PnPThread& pnp);
  // CT_INSTALL_UPDATE's device wait: the Compress thread stops and the
  // Active one runs while the system installs the connected printer.
  void onDeviceInstallStep(DeviceInstallStep step);
  // No destination was acceptable: the user picks one; false when none was chosen.
  bool askForDestination();

  std::unique_ptr<CSetupApp> app_;
  std::unique_ptr<CBackgroundDlg> background_;
  bool backgroundShown_ = false;
  std::unique_ptr<CWizard> wizard_;
  bool started_ = false;
  bool initialised_ = false;
  BYTE silent_ = 0;
  HANDLE mutex_ = nullptr;
  int mode_ = kModeInstall;
  PnPThread compress_;
  PnPThread active_;
  // Which threads ran before the device wait, until the wait is over.
  struct PnPState {
    bool compress = false;
    bool active = false;
  };
  std::optional<PnPState> pnpBeforeWait_;
  std::string startSection_;
  std::string arguments_;
  int initProgressReached_ = 0;
  bool failed_ = false;  // the run did not do what it was asked
};
