// The install's destination, OS key, port and flags.
#include "engine/install_state.h"

#include <cstdio>

#include "engine/external_fnt.h"
#include "engine/history.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kOsDefine = "OS_DEFINE";
constexpr size_t kIdentityChars = 259;
constexpr DWORD kRegistryTextBytes = 4096;
constexpr size_t kMaxFolderPath = MAX_PATH - 12;
constexpr size_t kMaxNameChars = 255;

}  // namespace

bool CInstallState::IsAcceptableDestination(const std::string& path) {
  // A full path ("X:\\..."): anything else follows the current drive and
  // folder, which is the medium's.
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  for (unsigned char c : path)
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  // Nor what no Windows name holds: a wildcard would make the folder walks
  // of the uninstall match other folders.
  if (path.find_first_of("<>|?*", 0) != std::string::npos || path.find(':', 2) != std::string::npos) return false;
  // The system makes no folder whose path leaves no room for a file's 8.3
  // name, nor one of a name over 255 characters: such a destination would be
  // recorded while nothing could be copied into it.
  if (path.size() >= kMaxFolderPath) return false;
  for (size_t start = 3; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > kMaxNameChars) return false;
    start = end + 1;
  }
  return GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_FIXED;
}

bool CInstallState::Init(CSetupEnv& env) {
  helpers_ = &env.GetExternalFnt();
  dataProfile_ = &env.GetProfileSet().GetDataProfile();
  const CProgramInfo& program = env.GetProgramInfo();
  text::copyTruncated(mfg_, sizeof mfg_, program.mfg.substr(0, kIdentityChars));
  text::copyTruncated(mdl_, sizeof mdl_, program.mdl.substr(0, kIdentityChars));
  text::copyTruncated(vidPid_, sizeof vidPid_, program.vidPid.substr(0, kIdentityChars));

  std::string fileName;
  if (!ProgramLocation(sourceDir_, fileName)) return false;

  CLog& log = GetLog();
  // The first acceptable of: the recorded destination, the data file's,
  // the default under Program Files.
  std::string candidates[3];
  char recorded[kRegistryTextBytes] = {};
  if (CRegistry::GetValue(env.GetRegistryKeys().GetInstalledKey().c_str(), "Dest_Dir", recorded, HKEY_LOCAL_MACHINE,
                          sizeof recorded) == 0)
    candidates[0] = recorded;
  dataProfile_->GetString("PROGRAM_INFO", "DESTINATION_DIR", candidates[1]);
  candidates[2] = env.GetSystemInfo().GetProgramFilesDir() + "\\" + program.mfg + "\\" + program.programName;
  destination_.clear();
  for (const std::string& c : candidates) {
    if (c.empty()) continue;
    if (!IsAcceptableDestination(c)) {
      log.Write("Destination refused [%s]", c.c_str());
      continue;
    }
    destination_ = text::withoutTrailingBackslash(c);
    break;
  }
  initialDestination_ = destination_;
  // With every candidate refused there is no folder to name: a path below
  // an empty destination would be one on the current drive, the medium's.
  installDir_ = destination_.empty() ? std::string() : destination_ + "\\Install";
  if (!destination_.empty()) CreateDirectoryTree(destination_.c_str(), true);

  std::string wanted;
  dataProfile_->GetString("PROGRAM_INFO", "DEFAULT_PORT", wanted);
  port_ = choosePort(wanted);

  if (GetOSKey()) {
    log.Write("OS Define String = %s", osKey_.c_str());
    if (!dataProfile_->GetString("OS_DIR", osKey_.c_str(), osDir_)) osDir_ = osKey_;
    log.Write("OS Directory = %s", osDir_.c_str());
  }
  return true;
}

std::string CInstallState::choosePort(const std::string& wanted) const {
  if (!wanted.empty() && PortExists(wanted.c_str())) return wanted;
  if (GetOptions().usbOnly) return "FILE:";
  if (PortExists("LPT1:")) return "LPT1:";
  return "FILE:";
}

bool CInstallState::lookUpOsKey(const std::string& key) {
  std::string value;
  if (!dataProfile_ || !dataProfile_->GetString(kOsDefine, key.c_str(), value)) return false;
  osKey_ = value;
  return true;
}

bool CInstallState::GetOSKey() {
  osKey_.clear();
  OSVERSIONINFOEXA v{};
  v.dwOSVersionInfoSize = sizeof v;
  bool extended = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&v)) != FALSE;
  if (!extended) {
    v = OSVERSIONINFOEXA{};
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&v))) {
      GetLog().WriteError(GetLastError(), "Get OS Version fail");
      return false;
    }
  }
  char base[16];
  std::snprintf(base, sizeof base, "0X%04X%02X%02X", v.dwPlatformId & 0xFFFF, v.dwMajorVersion & 0xFF,
                v.dwMinorVersion & 0xFF);
  std::string baseKey = base;
  if (IsWow64()) {
    std::vector<std::string> keys{baseKey + ".64"};
    if (extended) {
      if (v.wProductType == VER_NT_WORKSTATION) {
        keys.push_back(baseKey + ".64.PRO");
      } else if (v.wProductType == VER_NT_DOMAIN_CONTROLLER) {
        keys.push_back(baseKey + ".64.DOM");
        keys.push_back(baseKey + ".64.SER");
      } else {
        keys.push_back(baseKey + ".64.SER");
      }
    }
    for (const std::string& k : keys)
      if (lookUpOsKey(k)) return true;
  }
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion == 4 && v.dwMinorVersion == 10 &&
      IsWindowsMe())
    baseKey = "0X0001045A";
  if (lookUpOsKey(baseKey)) return true;
  std::string fallback;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    fallback = "0X0001040A";
  } else if (v.dwMajorVersion == 4) {
    fallback = "0X00020400";
  } else {
    if (lookUpOsKey("DEF_WIN2KS")) return true;
    fallback = "0X00020500";
  }
  return lookUpOsKey(fallback);
}

bool CInstallState::SetDestination(const std::string& path) {
  CSetupEnv& env = GetSetupEnv();
  CLog& log = GetLog();
  if (!path.empty() && !IsAcceptableDestination(path)) {
    log.Write("Destination refused [%s]", path.c_str());
    return false;
  }
  const std::string old = env.ReplaceVariables(destination_);
  std::string wanted = path;
  if (wanted.empty()) {
    wanted = env.ReplaceVariables(initialDestination_);
    log.Write("Reset Destination Directory [%s]", wanted.c_str());
  }
  if (text::equalsIgnoreCase(old, wanted)) return true;
  if (!old.empty()) RemoveDirectoryAndEmptyParents(old.c_str());
  if (wanted.empty()) {
    destination_.clear();
    installDir_.clear();
    return true;
  }
  log.Write("Set Destination ==> %s", wanted.c_str());
  destination_ = text::withoutTrailingBackslash(wanted);
  installDir_ = destination_ + "\\Install";
  CRegistry::SetValue(env.GetRegistryKeys().GetInstallingKey().c_str(), "Dest_Dir", destination_.c_str(),
                      HKEY_LOCAL_MACHINE);
  CreateDirectoryTree(destination_.c_str(), true);
  return true;
}

bool CInstallState::IsDeviceConnected(bool lptOnly) {
  if (!helpers_) return false;
  std::string port;
  int32_t count = 0;
  if (!helpers_->GetDevicePort(mfg_, mdl_, vidPid_, port, &count) || count < 1) return false;
  return !lptOnly || text::toUpper(port).find("LPT") != std::string::npos;
}

void CInstallState::SetPrinterInstalled(bool installed) {
  printerInstalled_ = installed ? 1 : 0;
  if (installed) GetLog().Write("Printer was installed");
}

void CInstallState::SetIP(const std::string& ip) {
  ip_ = ip;
  GetLog().Write("Set IP : %s", ip.c_str());
}

void CInstallState::SetPort(const std::string& port) {
  port_ = port.empty() ? choosePort(std::string()) : port;
  GetLog().Write("Set Port : %s", port_.c_str());
}
