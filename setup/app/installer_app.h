// The setup program's application object (CInstallerApp), headless: start-up
// through the command line, the silent install, reinstall and uninstall, and
// shut-down. Without /S there is no wizard to show yet: the run logs so and
// ends.
#pragma once

#include <memory>
#include <string>

#include "command_line.h"
#include "platform/types.h"

class CSetupApp;
class CWizard;

class CInstallerApp {
 public:
  CInstallerApp();
  virtual ~CInstallerApp();
  CInstallerApp(const CInstallerApp&) = delete;
  CInstallerApp& operator=(const CInstallerApp&) = delete;

  // `arguments`: the text after the program's path. False: the program ends
  // (a silent run always ends here).
  bool InitInstance(const std::string& arguments);
  int ExitInstance();
  bool CheckSingleInstance();
  int ReadCommandLine(const std::string& arguments);
  void WriteInstallVariables(bool withProduct);
  bool SilentInstall(bool reinstall);
  bool SilentUninstall();

  bool isSilent() const { return silent_ != 0; }
  int mode() const { return mode_; }

 private:
  bool loadSilentItems();
  void logItemResult(const char* displayName, int32_t result);

  std::unique_ptr<CSetupApp> app_;
  std::unique_ptr<CWizard> wizard_;
  BYTE silent_ = 0;
  HANDLE mutex_ = nullptr;
  int mode_ = kModeInstall;
  bool failed_ = false;  // the run did not do what it was asked
};
