// The language of the setup program (CLanguageInfo): a Windows language id
// turned into a language the product supports, with its abbreviation and
// directory, from the data file's language sections.
#pragma once

#include <string>

#include "platform/types.h"

class CSetupProfile;

inline constexpr WORD kEnglish = 9;

class CLanguageInfo {
 public:
  CLanguageInfo();
  virtual ~CLanguageInfo() = default;

  void InitSystemLanguage(CSetupProfile* dataProfile);
  // Logs the eight "Set Language" lines; false when the id is the current
  // one and `force` is not set (nothing changes then). Id 0: the system's.
  bool SetLanguage(CSetupProfile* dataProfile, WORD id, bool force);
  WORD MapCountryLanguage(WORD id) const;
  // True when "PROGRAM_LANG_INFO" lists the id or its primary language;
  // the id then becomes the listed number.
  bool IsSupported(WORD& id) const;
  WORD ResolveLanguage(WORD id);
  std::string GetLanguageString(WORD id, const char* section) const;
  static std::string GetBuiltInAbbreviation(WORD id);

  WORD GetLanguageId() const { return currentId_; }
  WORD GetSystemLanguageId() const { return systemId_; }
  WORD GetOrgLanguageId() const { return requestedId_; }
  const std::string& GetAbbreviation() const { return currentAbbr_; }
  const std::string& GetSystemAbbreviation() const { return systemAbbr_; }
  const std::string& GetOrgAbbreviation() const { return requestedAbbr_; }
  const std::string& GetLanguageDir() const { return currentDir_; }
  const std::string& GetOrgLanguageDir() const { return requestedDir_; }

 private:
  WORD currentId_ = kEnglish;
  WORD systemId_;
  WORD requestedId_ = kEnglish;
  std::string currentAbbr_ = "EN";
  std::string systemAbbr_ = "EN";
  std::string requestedAbbr_ = "EN";
  std::string currentDir_;
  std::string requestedDir_;
  CSetupProfile* profile_ = nullptr;
};
