// The setup context (CSetupEnv) and its members: where the program runs
// from, its four script files, the OPTION flags, the product's identity and
// registry keys, the system's folders, the language and the install state.
// Script texts get their dollar variables here, and script paths their
// absolute form.
#pragma once

#include <string>

#include "engine/external_fnt.h"
#include "engine/install_state.h"
#include "engine/language_info.h"
#include "engine/log.h"
#include "engine/setup_profile.h"
#include "platform/types.h"

class CSetupEnv;

class CSetupOptions {
 public:
  virtual ~CSetupOptions() = default;
  // Reads the keys of "OPTION" (its most specific variant first) and logs
  // each found; a key neither has keeps its value, or goes off where the
  // table says so.
  bool Load(CSetupProfile& data);

  bool usbOnly = false;
  bool network = false;
  bool remoteInstall = false;  // set by a command, never read from a file
  bool deviceInstall = true;
  bool showInstallError = false;
  bool rightAlign = false;
  bool precreateDialogs = true;
  bool mainOnly = false;
  bool autoPrinterCommand = false;
  bool setSourcePath = false;
  bool usePublicOid = false;
  bool useIpx = false;
  bool stopFirewall = false;
  bool temz = false;
  bool temzGiven = false;
};

class CSystemInfo {
 public:
  CSystemInfo();
  virtual ~CSystemInfo() = default;
  const std::string& GetWindowsDir() const { return windowsDir_; }
  const std::string& GetSystemDir() const { return systemDir_; }
  const std::string& GetInfDir() const { return infDir_; }
  const std::string& GetProgramFilesDir() const { return programFilesDir_; }
  const std::string& GetTempDir() const { return tempDir_; }
  bool IsWow64() const { return wow64_; }

 private:
  std::string windowsDir_;
  std::string systemDir_;
  std::string infDir_;
  std::string programFilesDir_;
  std::string tempDir_;
  bool wow64_ = false;
};

class CProgramInfo {
 public:
  virtual ~CProgramInfo() = default;
  // True only when MFG, MDL and VIDPID are all given.
  bool Load(CSetupProfile& data);
  std::string mfg;
  std::string mdl;
  std::string vidPid;
  std::string programName = kDefaultProgramName;
};

class CRegistryKeys {
 public:
  virtual ~CRegistryKeys() = default;
  bool Build(const CProgramInfo& program, bool loaded);
  const std::string& GetInstallingKey() const { return installing_; }
  const std::string& GetInstallingHistoryKey() const { return installingHistory_; }
  const std::string& GetInstalledKey() const { return installed_; }
  const std::string& GetInstalledHistoryKey() const { return installedHistory_; }
  const std::string& GetUninstallInfoKey() const { return uninstallInfo_; }

 private:
  std::string installing_;
  std::string installingHistory_;
  std::string installed_;
  std::string installedHistory_;
  std::string uninstallInfo_;
};

class CProfileSet {
 public:
  virtual ~CProfileSet() = default;
  bool Open(CSetupEnv& env);
  bool SelectLanguageFiles(CSetupEnv& env, const std::string& abbreviation);

  CSetupProfile& GetDataProfile() { return data_; }
  CSetupProfile& GetConfigProfile() { return config_; }
  CSetupProfile& GetCommandProfile() { return command_; }
  CSetupProfile& GetStringProfile() { return string_; }
  const std::string& GetDataFile() const { return dataFile_; }
  const std::string& GetStringFile() const { return stringFile_; }
  const std::string& GetConfigFile() const { return configFile_; }
  const std::string& GetCommandFile() const { return commandFile_; }
  const std::string& GetStringFileFormat() const { return stringFileFormat_; }
  const std::string& GetStringFileName() const { return stringFileName_; }

 private:
  std::string configureFileFor(CSetupEnv& env, const std::string& abbreviation);

  CSetupProfile data_;
  CSetupProfile config_;
  CSetupProfile command_;
  CSetupProfile string_;
  std::string dataFile_;
  std::string stringFile_;
  std::string configFile_;
  std::string commandFile_;
  std::string stringFileFormat_;
  std::string stringFileName_;
};

class CSetupEnv {
 public:
  CSetupEnv() = default;
  virtual ~CSetupEnv() = default;
  CSetupEnv(const CSetupEnv&) = delete;
  CSetupEnv& operator=(const CSetupEnv&) = delete;

  bool Init();
  std::string ReplaceVariables(const std::string& text, WORD languageId = 0, const std::string& abbreviation = "",
                               const std::string& languageDir = "") const;
  std::string GetFullPath(const std::string& path, bool mustExist) const;
  bool ChangeLanguage(WORD id, bool rebuild);
  // The wizard's windows belong to the setup application; until they exist
  // there is nothing to rebuild. Always true.
  bool RebuildDialogs();
  void DumpVariables() const {}

  const std::string& GetVersion() const { return version_; }
  const std::string& GetInstallerName() const { return installerName_; }
  const std::string& GetSourceDir() const { return sourceDir_; }
  // The program's file name without folder or extension ("Setup").
  const std::string& GetApplicationName() const { return applicationName_; }

  CExternalFnt& GetExternalFnt() { return helpers_; }
  CSetupOptions& GetOptions() { return options_; }
  CProfileSet& GetProfileSet() { return profiles_; }
  CLanguageInfo& GetLanguageInfo() { return language_; }
  CSystemInfo& GetSystemInfo() { return system_; }
  CProgramInfo& GetProgramInfo() { return program_; }
  CRegistryKeys& GetRegistryKeys() { return keys_; }
  CInstallState& GetInstallState() { return state_; }
  const CSetupOptions& GetOptions() const { return options_; }

 private:
  std::string version_;
  std::string installerName_;
  std::string sourceDir_;
  std::string applicationName_;
  CExternalFnt helpers_;
  CSetupOptions options_;
  CProfileSet profiles_;
  CLanguageInfo language_;
  CSystemInfo system_;
  CProgramInfo program_;
  CRegistryKeys keys_;
  CInstallState state_;
};

// The folder of the running program (its Windows path up to the last
// backslash) and its file name; false when the path cannot be read.
bool ProgramLocation(std::string& folder, std::string& fileName);
