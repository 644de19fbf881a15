// The product's identity and the registry keys built from it.
#include "engine/history.h"
#include "engine/setup_env.h"

namespace {

constexpr size_t kValueChars = 259;

bool read(CSetupProfile& data, const char* key, std::string& out) {
  std::string value;
  if (!data.GetString("PROGRAM_INFO", key, value)) return false;
  if (value.size() > kValueChars) value.resize(kValueChars);
  out = value;
  return true;
}

}  // namespace

bool CProgramInfo::Load(CSetupProfile& data) {
  const bool mfgFound = read(data, "MFG", mfg);
  const bool mdlFound = read(data, "MDL", mdl);
  const bool vidPidFound = read(data, "VIDPID", vidPid);
  read(data, "PROGRAM_NAME", programName);
  return mfgFound && mdlFound && vidPidFound;
}

bool CRegistryKeys::Build(const CProgramInfo& program, bool loaded) {
  const std::string base = "Software\\" + program.mfg + "\\" + program.programName;
  installing_ = base + "\\Installing";
  installingHistory_ = installing_ + "\\InstHistory";
  installed_ = base + "\\Installed";
  installedHistory_ = installed_ + "\\InstHistory";
  uninstallInfo_ = base + "\\UninstallInfo";
  SetInstallingHistoryKey(installingHistory_.c_str());
  return loaded;
}
