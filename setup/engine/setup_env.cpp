// The setup context: start-up, dollar variables and script paths.
#include "engine/setup_env.h"

#include <cstdio>

#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_network.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "engine/wait_cursor.h"
#include "engine/wizard_windows.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr DWORD kPathChars = 260;

std::string hex4(WORD id) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", id);
  return b;
}

}  // namespace

bool ProgramLocation(std::string& folder, std::string& fileName) {
  char path[kPathChars + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, kPathChars);
  if (n == 0) return false;
  const std::string full(path, n);
  const size_t slash = full.rfind('\\');
  folder = slash == std::string::npos ? std::string() : full.substr(0, slash);
  fileName = slash == std::string::npos ? full : full.substr(slash + 1);
  return true;
}

bool CSetupEnv::Init() {
  CLog& log = GetLog();
  std::string fileName;
  if (!ProgramLocation(sourceDir_, fileName)) return false;
  if (!sourceDir_.empty()) SetCurrentDirectoryA((sourceDir_ + "\\").c_str());
  const size_t dot = fileName.rfind('.');
  applicationName_ = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  installerName_ = applicationName_ + ".exe";

  if (!profiles_.Open(*this)) {
    log.Write("Initialize Profiles fail!!");
    return false;
  }
  CSetupProfile& data = profiles_.GetDataProfile();
  if (!data.GetString("VERSION", "VERSION", version_)) {
    char buffer[kPathChars] = {};
    const std::string autorun = sourceDir_ + "\\Autorun.inf";
    GetPrivateProfileStringA("INFOMATION", "VERSION", "", buffer, kPathChars, autorun.c_str());
    version_ = buffer;
  }
  options_.Load(data);
  const bool programLoaded = program_.Load(data);
  if (!programLoaded) {
    log.Write("Initialize Model Variable fail!!");
    if (!options_.mainOnly) return false;
  }
  if (!keys_.Build(program_, programLoaded)) {
    log.Write("Initialize Registry Variable fail!!");
    if (!options_.mainOnly) return false;
  }
  language_.InitSystemLanguage(&data);
  ChangeLanguage(0, false);
  state_.Init(*this);
  helpers_.Load("INSTALLER_FILE_INFO");
  DumpVariables();
  return true;
}

std::string CSetupEnv::ReplaceVariables(const std::string& input, WORD languageId, const std::string& abbreviation,
                                        const std::string& languageDir) const {
  if (input.find('$') == std::string::npos) return input;
  const CProfileSet& p = profiles_;
  const CLanguageInfo& l = language_;
  const CInstallState& s = state_;
  // Each in turn: a value holding a later variable gets it replaced too.
  const std::pair<const char*, std::string> variables[] = {
      {"$LANG_ABBR$", abbreviation.empty() ? l.GetAbbreviation() : abbreviation},
      {"$ORG_LANG_ABBR$", l.GetOrgAbbreviation()},
      {"$SRC_DIR$", sourceDir_},
      {"$DEST_DIR$", s.GetDestination()},
      {"$DEST_INST_DIR$", s.GetInstallDir()},
      {"$WIN_DIR$", system_.GetWindowsDir()},
      {"$SYS_DIR$", system_.GetSystemDir()},
      {"$INF_DIR$", system_.GetInfDir()},
      {"$OS_DIR$", s.GetOSDir()},
      {"$PROGRAM_FILES_DIR$", system_.GetProgramFilesDir()},
      {"$LANG_DIR$", languageDir.empty() ? l.GetLanguageDir() : languageDir},
      {"$ORG_LANG_DIR$", l.GetOrgLanguageDir()},
      {"$DATA_FILE$", p.GetDataFile()},
      {"$CONFIG_FILE$", p.GetConfigFile()},
      {"$STRING_FILE$", p.GetStringFile()},
      {"$VERSION$", version_},
      {"$INSTALLER_EXE$", installerName_},
      {"$IP$", s.GetIP()},
      {"$STRING_FILE_NAME$", p.GetStringFileName()},
      {"$PORT$", s.GetPort()},
      {"$LCID$", hex4(languageId ? languageId : l.GetLanguageId())},
      {"$ORG_LCID$", hex4(l.GetOrgLanguageId())},
      {"$BOOL_INSTALLED$", s.IsInstalled() ? "1" : "0"},
      {"$BOOL_!INSTALLED$", s.IsInstalled() ? "0" : "1"},
  };
  std::string out = input;
  for (const auto& [name, value] : variables) out = text::replaceAll(out, name, value);
  return out;
}

std::string CSetupEnv::GetFullPath(const std::string& input, bool mustExist) const {
  // The source folder goes in first, so that "$SRC_DIR$\x" counts as the
  // absolute path it is instead of gaining the source folder twice.
  const std::string path = text::replaceAll(input, "$SRC_DIR$", sourceDir_);
  std::string full;
  if ((path.size() == 2 && path[1] == ':') || path.find(":\\") != std::string::npos) {
    full = path;
  } else if (path.rfind("..", 0) == 0) {
    const size_t slash = sourceDir_.rfind('\\');
    full = (slash == std::string::npos ? sourceDir_ : sourceDir_.substr(0, slash)) + path.substr(2);
  } else if (path.rfind('.', 0) == 0) {
    full = sourceDir_ + path.substr(1);
  } else {
    full = sourceDir_ + "\\" + path;
  }
  if (mustExist && !FileExists(full.c_str())) return std::string();
  return full;
}

bool CSetupEnv::ChangeLanguage(WORD id, bool rebuild) {
  CWaitCursor wait;
  bool force = false;
  if (id == 0) {
    DWORD recorded = 0;
    if (CRegistry::GetValue(keys_.GetInstalledKey().c_str(), "LangCode", &recorded, HKEY_LOCAL_MACHINE) == 0)
      id = static_cast<WORD>(recorded);
    force = true;
  }
  const bool changed = language_.SetLanguage(&profiles_.GetDataProfile(), id, force);
  if (rebuild && !changed) return true;  // "Current Language id and new language id are same"
  profiles_.SelectLanguageFiles(*this, language_.GetAbbreviation());
  const char* installing = keys_.GetInstallingKey().c_str();
  CRegistry::SetValue(installing, "LangCode", static_cast<DWORD>(language_.GetLanguageId()), HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(installing, "LangAbbr", language_.GetAbbreviation().c_str(), HKEY_LOCAL_MACHINE);
  CRegistry::SetValue(installing, "STR_FILE", profiles_.GetStringFile().c_str(), HKEY_LOCAL_MACHINE);
  options_.Load(profiles_.GetDataProfile());
  if (CSetupApp* app = GetSetupApp(); app && &app->env() == this) app->network().LoadMessages();
  if (rebuild) RebuildDialogs();
  return true;
}

bool CSetupEnv::RebuildDialogs() {
  // The wizard's windows rebuild the items with the pages; without them
  // there is nothing on screen to rebuild.
  if (CWizardWindows* windows = GetWizardWindows()) return windows->RebuildDialogs();
  GetItems().ReloadItems(nullptr);
  return true;
}
