// Languages: the system's, the requested one and the one in use.
#include "engine/language_info.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/setup_utils.h"
#include "platform/system_info.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr WORD kPrimaryMask = 0x3FF;
constexpr int kSublanguageShift = 10;

std::string key(WORD id) {
  char b[12];
  std::snprintf(b, sizeof b, "0X%04X", id);
  return b;
}

WORD primary(WORD id) { return static_cast<WORD>(id & kPrimaryMask); }

struct BuiltIn {
  WORD primary;
  const char* abbreviation;
  const char* sublanguageOne;  // when the sublanguage is 1, else null
};

// Primary language (decimal) to abbreviation; any other is "EN".
constexpr BuiltIn kBuiltIn[] = {
    {1, "AB", nullptr},  {4, "CP", "CT"},  {5, "CZ", nullptr},  {6, "DN", nullptr},  {7, "GR", nullptr},
    {8, "GK", nullptr},  {10, "SP", nullptr}, {11, "FI", nullptr}, {12, "FN", nullptr}, {13, "HB", nullptr},
    {14, "HU", nullptr}, {16, "IT", nullptr}, {17, "JP", nullptr}, {18, "KR", nullptr}, {19, "DT", nullptr},
    {20, "NR", nullptr}, {21, "PO", nullptr}, {22, "PT", "BP"},   {25, "RU", nullptr}, {29, "SW", nullptr},
    {30, "TI", nullptr}, {31, "TK", nullptr}, {33, "IN", nullptr},
};

}  // namespace

CLanguageInfo::CLanguageInfo() : systemId_(GetSystemDefaultLangID()) {}

std::string CLanguageInfo::GetBuiltInAbbreviation(WORD id) {
  const WORD p = primary(id);
  const int sub = id >> kSublanguageShift;
  for (const BuiltIn& b : kBuiltIn)
    if (b.primary == p) return (b.sublanguageOne && sub == 1) ? b.sublanguageOne : b.abbreviation;
  return "EN";
}

WORD CLanguageInfo::MapCountryLanguage(WORD id) const {
  if (!profile_) return id;
  DWORD mapped = 0;
  if (profile_->GetDword("COUNTRY_LANG_CODE", key(id).c_str(), &mapped) ||
      profile_->GetDword("COUNTRY_LANG_CODE", key(primary(id)).c_str(), &mapped))
    return static_cast<WORD>(mapped);
  return id;
}

bool CLanguageInfo::IsSupported(WORD& id) const {
  if (!profile_) return false;
  std::vector<std::string> lines;
  if (!profile_->GetAllKey("PROGRAM_LANG_INFO", lines)) return false;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    std::string_view listed = eq == std::string::npos || eq == 0 ? std::string_view(line)
                                                                 : std::string_view(line).substr(0, eq);
    const std::string number(text::trimBlanks(listed));
    const WORD n = static_cast<WORD>(StringToNumber(number.c_str()));
    if (n == id || n == primary(id)) {
      id = n;
      return true;
    }
  }
  return false;
}

WORD CLanguageInfo::ResolveLanguage(WORD id) {
  WORD current = MapCountryLanguage(id);
  if (!IsSupported(current)) current = kEnglish;
  WORD requested = id;
  if (!IsSupported(requested)) requested = kEnglish;
  currentId_ = current;
  requestedId_ = requested;
  return current;
}

std::string CLanguageInfo::GetLanguageString(WORD id, const char* section) const {
  std::string value;
  if (profile_ &&
      (profile_->GetString(section, key(id).c_str(), value) || profile_->GetString(section, key(primary(id)).c_str(), value)))
    return value;
  return GetBuiltInAbbreviation(id);
}

void CLanguageInfo::InitSystemLanguage(CSetupProfile* dataProfile) {
  profile_ = dataProfile;
  const WORD keepCurrent = currentId_;
  const WORD keepRequested = requestedId_;
  systemAbbr_ = GetLanguageString(ResolveLanguage(systemId_), "LANGUAGE_ABBR");
  currentId_ = keepCurrent;
  requestedId_ = keepRequested;
}

bool CLanguageInfo::SetLanguage(CSetupProfile* dataProfile, WORD id, bool force) {
  profile_ = dataProfile;
  if (id == 0)
    id = systemId_;
  else if (!force && id == currentId_)
    return false;
  ResolveLanguage(id);
  currentAbbr_ = GetLanguageString(currentId_, "LANGUAGE_ABBR");
  requestedAbbr_ = GetLanguageString(requestedId_, "LANGUAGE_ABBR");
  currentDir_ = GetLanguageString(currentId_, "LANGUAGE_DIR");
  requestedDir_ = GetLanguageString(requestedId_, "LANGUAGE_DIR");
  CLog& log = GetLog();
  log.Write("Set Language : Language ID\t\t= 0X%04X", currentId_);
  log.Write("Set Language : Language Abbr\t\t= %s", currentAbbr_.c_str());
  log.Write("Set Language : System Language ID\t= 0X%04X", systemId_);
  log.Write("Set Language : System Language Abbr = %s", systemAbbr_.c_str());
  log.Write("Set Language : Language Dir\t\t= %s", currentDir_.c_str());
  log.Write("Set Language : Org Language ID\t\t= 0X%04X", requestedId_);
  log.Write("Set Language : Org Language Abbr\t\t= %s", requestedAbbr_.c_str());
  log.Write("Set Language : Org Language Dir\t\t= %s", requestedDir_.c_str());
  return true;
}
