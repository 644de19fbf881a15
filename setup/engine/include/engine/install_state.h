// What one run of the setup program decides about the install
// (CInstallState): destination, OS key and directory, port, IP address and
// the flags the wizard pages set.
#pragma once

#include <string>

#include "platform/types.h"

class CExternalFnt;
class CSetupProfile;
class CSetupEnv;

class CInstallState {
 public:
  CInstallState() = default;
  virtual ~CInstallState() = default;

  bool Init(CSetupEnv& env);
  bool GetOSKey();
  // An empty path restores the destination chosen at start-up. A path
  // holding a double quote or a control character is refused (false): it
  // would carry switches into command lines built from $DEST_DIR$.
  bool SetDestination(const std::string& path);
  bool IsDeviceConnected(bool lptOnly);
  void SetPrinterInstalled(bool installed);
  void SetIP(const std::string& ip);
  void SetPort(const std::string& port);

  const std::string& GetSourceDir() const { return sourceDir_; }
  const std::string& GetDestination() const { return destination_; }
  const std::string& GetInitialDestination() const { return initialDestination_; }
  const std::string& GetInstallDir() const { return installDir_; }
  const std::string& GetOSDir() const { return osDir_; }
  // The key GetOSKey found ("WINXP"), empty when none.
  const std::string& OSKey() const { return osKey_; }
  const std::string& GetPort() const { return port_; }
  const std::string& GetIP() const { return ip_; }
  bool IsNetwork() const { return network_ != 0; }
  bool IsPrinterInstalled() const { return printerInstalled_ != 0; }
  bool IsInstalled() const { return installed_ != 0; }
  bool UsesAlternativeParameters() const { return alternativeParameters_ != 0; }
  void SetNetwork(bool on) { network_ = on ? 1 : 0; }
  void SetInstalled(bool on) { installed_ = on ? 1 : 0; }
  void SetAlternativeParameters(bool on) { alternativeParameters_ = on ? 1 : 0; }

  // A full path on a fixed drive of the machine, without quotes or control
  // characters (which could carry switches into the helpers' command lines),
  // that the system can make as a folder.
  static bool IsAcceptableDestination(const std::string& path);

 private:
  std::string choosePort(const std::string& wanted) const;
  bool lookUpOsKey(const std::string& key);

  std::string sourceDir_;
  std::string destination_;
  std::string initialDestination_;
  std::string installDir_;
  std::string osDir_;
  std::string osKey_;
  std::string port_;
  std::string ip_;
  BYTE network_ = 0;
  BYTE printerInstalled_ = 0;
  BYTE installed_ = 0;
  BYTE alternativeParameters_ = 0;
  CExternalFnt* helpers_ = nullptr;
  CSetupProfile* dataProfile_ = nullptr;
  char mfg_[260] = {};
  char mdl_[260] = {};
  char vidPid_[260] = {};
};
