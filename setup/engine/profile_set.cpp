// The four script files and the choice of the language's string and
// configure files.
#include "engine/config_format.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "text_util.h"

namespace {

constexpr const char* kInfoSection = "INSTALLER_FILE_INFO";
constexpr const char* kDefaultConfigure = ".\\data\\qxinst.ssi";
constexpr const char* kDefaultCommand = ".\\data\\qxinst.cmd";
constexpr const char* kDefaultStringFormat = ".\\data\\String\\Lang_%s.str";

std::string fillFormat(const std::string& format, const std::string& abbreviation) {
  return FormatConfigured(format, {abbreviation});
}

}  // namespace

std::string CProfileSet::configureFileFor(CSetupEnv& env, const std::string& abbreviation) {
  std::string value;
  const std::string byLanguage = "CONFIGURE_FILE." + abbreviation;
  if (!data_.GetString(kInfoSection, byLanguage.c_str(), value) &&
      !data_.GetString(kInfoSection, "CONFIGURE_FILE", value))
    value = kDefaultConfigure;
  return env.GetFullPath(value, true);
}

bool CProfileSet::Open(CSetupEnv& env) {
  dataFile_ = env.GetSourceDir() + "\\" + env.GetApplicationName() + ".dat";
  if (!FileExists(dataFile_.c_str())) return false;
  data_.Create(dataFile_.c_str(), dataFile_.c_str(), nullptr, false);

  configFile_ = configureFileFor(env, "EN");
  if (configFile_.empty()) return false;
  config_.Create(configFile_.c_str(), dataFile_.c_str(), nullptr, false);

  std::string value;
  if (!data_.GetString(kInfoSection, "COMMAND_FILE", value)) value = kDefaultCommand;
  commandFile_ = env.GetFullPath(value, true);
  if (commandFile_.empty()) return false;
  command_.Create(commandFile_.c_str(), dataFile_.c_str(), nullptr, false);

  if (!data_.GetString(kInfoSection, "STRING_FILE_FORMAT", value)) value = kDefaultStringFormat;
  stringFileFormat_ = env.GetFullPath(value, false);
  stringFile_ = fillFormat(stringFileFormat_, "EN");
  string_.Create(stringFile_.c_str(), dataFile_.c_str(), stringFile_.c_str(), true);
  const size_t slash = stringFile_.rfind('\\');
  stringFileName_ = slash == std::string::npos ? stringFile_ : stringFile_.substr(slash + 1);
  return true;
}

bool CProfileSet::SelectLanguageFiles(CSetupEnv& env, const std::string& abbreviation) {
  stringFile_ = fillFormat(stringFileFormat_, abbreviation);
  if (!FileExists(stringFile_.c_str()))
    stringFile_ = fillFormat(stringFileFormat_, env.GetLanguageInfo().GetLanguageString(kEnglish, "LANGUAGE_ABBR"));
  const size_t slash = stringFile_.rfind('\\');
  stringFileName_ = slash == std::string::npos ? stringFile_ : stringFile_.substr(slash + 1);

  const std::string configure = configureFileFor(env, abbreviation);
  if (!configure.empty()) {
    configFile_ = configure;
    config_.Reload(configFile_.c_str());
  }
  command_.ReloadMessages(stringFile_.c_str());
  config_.ReloadMessages(stringFile_.c_str());
  data_.ReloadMessages(stringFile_.c_str());
  string_.Reload(stringFile_.c_str());
  string_.ReloadMessages(stringFile_.c_str());

  CLog& log = GetLog();
  log.Write("Set Language : String file\t\t= %s", stringFileName_.c_str());
  log.Write("Set Language : Configure file\t\t= %s", configFile_.c_str());
  return true;
}
