// Script values with messages, variables and section variants resolved.
#include "engine/setup_profile.h"

#include <cstring>
#include <memory>

#include "engine/install_state.h"
#include "engine/language_info.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr DWORD kWorkBytes = kSetupValueChars + 1;
constexpr const char* kMessagesSection = "MESSAGES";

void cut(std::string& s) {
  if (s.size() > kSetupValueChars) s.resize(kSetupValueChars);
}

const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

bool CSetupProfile::Create(const char* mainFile, const char* secondFile, const char* messageFile, bool escapes) {
  mainFile_ = orEmpty(mainFile);
  secondFile_ = orEmpty(secondFile);
  messageFile_ = orEmpty(messageFile);
  escapes_ = escapes ? 1 : 0;
  mainLoaded_ = 0;
  messagesLoaded_ = 0;
  if (!mainFile_.empty()) {
    main_.Reload(mainFile_.c_str(), secondFile_.c_str());  // a second Create starts afresh
    mainLoaded_ = 1;
  }
  if (!messageFile_.empty()) {
    messages_.Reload(messageFile_.c_str(), secondFile_.c_str());
    messagesLoaded_ = 1;
  }
  return mainLoaded_ != 0;
}

bool CSetupProfile::Reload(const char* file) {
  if (!file || !*file) return false;
  main_.Reload(file, secondFile_.c_str());
  mainFile_ = file;
  mainLoaded_ = 1;
  return main_.mainLoaded();
}

bool CSetupProfile::ReloadMessages(const char* file) {
  if (!file || !*file) {
    messagesLoaded_ = 0;
    return false;
  }
  messages_.Reload(file, secondFile_.c_str());
  if (!messages_.mainLoaded()) {
    messagesLoaded_ = 0;
    return false;
  }
  messageFile_ = file;
  messagesLoaded_ = 1;
  return true;
}

void CSetupProfile::expand(std::string& value, WORD languageId, const char* abbreviation,
                           const char* languageDir) const {
  CSetupApp* app = GetSetupApp();
  if (!app || app->env().GetOptions().remoteInstall) return;
  value = app->env().ReplaceVariables(value, languageId, orEmpty(abbreviation), orEmpty(languageDir));
  cut(value);
}

bool CSetupProfile::GetString(const char* section, const char* key, std::string& out, bool expandVariables,
                              WORD languageId, const char* abbreviation, const char* languageDir) {
  if (!mainLoaded_ || !section || !key) return false;
  auto buffer = std::make_unique<char[]>(kWorkBytes);
  if (main_.GetString(section, key, buffer.get(), kWorkBytes, escapes_ != 0) != 0) return false;
  std::string value(buffer.get());
  if (messagesLoaded_) ResolveMessages(value);
  if (expandVariables) expand(value, languageId, abbreviation, languageDir);
  out = std::move(value);
  return true;
}

bool CSetupProfile::GetDword(const char* section, const char* key, DWORD* out) {
  return mainLoaded_ && main_.GetDword(section, key, out) == 0;
}
bool CSetupProfile::GetControl(const char* section, const char* key, CtlSize* out) {
  return mainLoaded_ && main_.GetControl(section, key, out) == 0;
}
bool CSetupProfile::GetControl(const char* section, const char* key, CtlPoint* out) {
  return mainLoaded_ && main_.GetControl(section, key, out) == 0;
}
bool CSetupProfile::GetControl(const char* section, const char* key, DWORD* colour) {
  return mainLoaded_ && main_.GetControl(section, key, colour) == 0;
}
bool CSetupProfile::GetControl(const char* section, const char* key, CtlRect* out) {
  return mainLoaded_ && main_.GetControl(section, key, out) == 0;
}

void CSetupProfile::ResolveMessages(std::string& value) {
  auto buffer = std::make_unique<char[]>(kWorkBytes);
  size_t from = 0;
  while (true) {
    const size_t open = value.find('@', from);
    if (open == std::string::npos) break;
    const size_t close = value.find('@', open + 1);
    if (close == std::string::npos) break;
    const std::string name = value.substr(open + 1, close - open - 1);
    buffer[0] = '\0';
    if (name.empty() || messages_.GetString(kMessagesSection, name.c_str(), buffer.get(), kWorkBytes, true) != 0) {
      // Not a message: its closing sign does not open the next reference.
      from = close + 1;
      continue;
    }
    const std::string reference = "@" + name + "@";
    const std::string message(buffer.get());
    value = value.substr(0, open) + text::replaceAll(std::string_view(value).substr(open), reference, message);
    from = open + message.size();
    if (value.size() > kSetupValueChars) {
      cut(value);
      break;
    }
  }
  cut(value);
}

bool CSetupProfile::GetAllKey(const char* section, std::vector<std::string>& lines, WORD languageId,
                              const char* abbreviation, const char* languageDir) {
  lines.clear();
  if (!mainLoaded_ || !section) return false;
  auto buffer = std::make_unique<char[]>(kWorkBytes);
  if (main_.GetAllKey(section, buffer.get(), kWorkBytes, false, escapes_ != 0) != 0) return false;
  for (const char* p = buffer.get(); *p && p < buffer.get() + kWorkBytes; p += std::strlen(p) + 1) {
    std::string line(p);
    if (messagesLoaded_) ResolveMessages(line);
    expand(line, languageId, abbreviation, languageDir);
    lines.push_back(std::move(line));
  }
  return true;
}

bool CSetupProfile::GetSectionName(std::string& names) {
  if (!mainLoaded_) return false;
  auto buffer = std::make_unique<char[]>(kWorkBytes);
  if (main_.GetSectionName(buffer.get(), kWorkBytes, false) != 0) return false;
  names = buffer.get();
  return true;
}

std::vector<std::string> CSetupProfile::sectionTokens() {
  std::vector<std::string> tokens;
  std::string names;
  if (!GetSectionName(names)) return tokens;
  size_t pos = 0;
  while (pos < names.size()) {
    const size_t end = names.find(' ', pos);
    const std::string token = names.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!token.empty()) tokens.push_back(token);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return tokens;
}

bool CSetupProfile::HasSection(const char* name) {
  if (!name || !*name) return false;
  for (const std::string& t : sectionTokens())
    if (text::equalsIgnoreCase(t, name)) return true;
  return false;
}

bool CSetupProfile::FindVariantSection(const char* base, std::string& found) {
  if (!base || !*base || !mainLoaded_) return false;
  const std::vector<std::string> tokens = sectionTokens();
  if (tokens.empty()) return false;
  std::string osKey, language;
  bool network = false, usbOnly = false;
  if (CSetupApp* app = GetSetupApp()) {
    osKey = app->env().GetInstallState().OSKey();
    language = app->env().GetLanguageInfo().GetAbbreviation();
    network = app->env().GetOptions().network;
    usbOnly = app->env().GetOptions().usbOnly;
  }
  // Most specific first: OS and language, OS, language, neither; within
  // each, both options, NETWORK, USB, none (only the options that are on).
  const std::string prefixes[] = {"." + osKey + "." + language, "." + osKey, "." + language, ""};
  std::vector<std::string> suffixes;
  if (network && usbOnly) suffixes.push_back(".NETWORK.USB");
  if (network) suffixes.push_back(".NETWORK");
  if (usbOnly) suffixes.push_back(".USB");
  suffixes.push_back("");
  for (const std::string& prefix : prefixes)
    for (const std::string& suffix : suffixes) {
      const std::string candidate = text::toUpper(std::string(base) + prefix + suffix);
      for (const std::string& t : tokens)
        if (text::equalsIgnoreCase(t, candidate)) {
          found = candidate;
          return true;
        }
    }
  return false;
}
