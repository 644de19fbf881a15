// The accessor of one script file of the setup program (CSetupProfile):
// every script value is read through it with its percent tokens, message
// references (@NAME@ from "MESSAGES" of the string file) and dollar
// variables of the setup context resolved, and with the most specific
// variant of a section chosen for the system, language and options.
#pragma once

#include <string>
#include <vector>

#include "engine/profile.h"
#include "platform/types.h"

inline constexpr size_t kSetupValueChars = 16383;  // the 16 KB work buffer less its NUL

class CSetupProfile {
 public:
  CSetupProfile() = default;
  virtual ~CSetupProfile() = default;
  CSetupProfile(const CSetupProfile&) = delete;
  CSetupProfile& operator=(const CSetupProfile&) = delete;

  // Loads the main file and the message file (each with the second file)
  // when their names are given; a named file that cannot be read still
  // counts as loaded and reads as empty. Returns the main-loaded flag.
  bool Create(const char* mainFile, const char* secondFile, const char* messageFile, bool escapes);
  bool Reload(const char* file);
  bool ReloadMessages(const char* file);

  // The value with messages resolved and, with `expand` (and the remote
  // install switch off), the variables replaced with the given language's
  // values (0 and empty: the current language's). Values longer than
  // 16,383 characters are cut. false when the section or key is missing.
  bool GetString(const char* section, const char* key, std::string& out, bool expand = true, WORD languageId = 0,
                 const char* abbreviation = "", const char* languageDir = "");
  bool GetDword(const char* section, const char* key, DWORD* out);
  bool GetControl(const char* section, const char* key, CtlSize* out);
  bool GetControl(const char* section, const char* key, CtlPoint* out);
  bool GetControl(const char* section, const char* key, DWORD* colour);
  bool GetControl(const char* section, const char* key, CtlRect* out);
  // The section's lines ("key = value", or the key alone) in order, each
  // resolved as GetString does. The "\r" and "\n" escapes apply only when
  // the profile was created with escapes (the string file): elsewhere they
  // are parts of listed paths. While the remote-install switch is on, the
  // lines keep their variables.
  bool GetAllKey(const char* section, std::vector<std::string>& lines, WORD languageId = 0,
                 const char* abbreviation = "", const char* languageDir = "");
  // Section names separated by blanks.
  bool GetSectionName(std::string& names);
  bool HasSection(const char* name);
  // The most specific existing variant of `base` for the OS key, language,
  // NETWORK and USB_ONLY options; false when none exists.
  bool FindVariantSection(const char* base, std::string& found);
  void ResolveMessages(std::string& text);

  bool mainLoaded() const { return mainLoaded_ != 0; }
  bool messagesLoaded() const { return messagesLoaded_ != 0; }
  const std::string& mainFile() const { return mainFile_; }

 private:
  void expand(std::string& text, WORD languageId, const char* abbreviation, const char* languageDir) const;
  std::vector<std::string> sectionTokens();

  CProfile main_;
  CProfile messages_;
  std::string mainFile_;
  std::string messageFile_;
  std::string secondFile_;
  BYTE mainLoaded_ = 0;
  BYTE messagesLoaded_ = 0;
  BYTE escapes_ = 0;
};
