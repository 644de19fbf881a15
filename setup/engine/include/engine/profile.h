// A script file of the setup program read into memory (CProfile): comments,
// quotes, sections and keys as the file syntax has them, percent tokens
// replaced from "STRINGS" (a second file's entries first), typed accessors,
// and writes that go to the file on disk through the profile calls.
//
// Results are Windows error codes: 0, 87 bad argument, 13 missing section or
// key, 14 buffer too small, 259 end of text, else the failing file call's code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/section_list.h"
#include "platform/types.h"

inline constexpr DWORD kProfileErrorInvalidData = 13;  // missing section or key
inline constexpr size_t kProfileLineChars = 4095;
inline constexpr size_t kProfileWorkBytes = 32768;
inline constexpr size_t kProfilePathChars = 520;
// A "STRINGS" value may name other tokens, itself included; past this many
// replacements in one text the text is left as it was and the result is 14.
inline constexpr int kMaxTokenReplacements = 256;

// Windows-shaped geometry of the typed getters (LONG fields, Windows order).
struct CtlSize {
  LONG cx;
  LONG cy;
};
struct CtlPoint {
  LONG x;
  LONG y;
};
struct CtlRect {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// "0x1a" 26, "-1" 4294967295: hexadecimal when "0X" appears in any case
// (every "0X" removed, the last eight characters read, a non-digit counting
// 0), else signed decimal after leading blanks.
DWORD StringToDword(const char* text);

class CProfile {
 public:
  CProfile();
  CProfile(const char* mainPath, const char* secondPath);
  virtual ~CProfile();
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // Always 0; the loaded flags say what was read. The second file is read
  // only when the main one was.
  DWORD Create(const char* mainPath, const char* secondPath, int unused = 0);
  DWORD Reload(const char* mainPath, const char* secondPath);
  DWORD LoadFile(const char* path, CSectionList& target);

  DWORD GetString(const char* section, const char* key, char* buffer, DWORD size, bool escapes);
  DWORD GetDword(const char* section, const char* key, DWORD* out);
  DWORD GetControl(const char* section, const char* key, CtlSize* out);
  DWORD GetControl(const char* section, const char* key, CtlPoint* out);
  DWORD GetControl(const char* section, const char* key, DWORD* colour);
  DWORD GetControl(const char* section, const char* key, CtlRect* out);
  DWORD GetSectionName(char* buffer, DWORD size, bool nulSeparated);
  // The section's lines as "key = value" (or the key alone unless
  // valueOnly), each NUL-terminated. Escapes turn backslash-r/n into line
  // breaks; callers that list paths (C:\new) pass false.
  DWORD GetAllKey(const char* section, char* buffer, DWORD size, bool valueOnly, bool escapes = true);
  static DWORD StringToDword(const char* text) { return ::StringToDword(text); }
  DWORD GetStringValue(const char* name, char* buffer, DWORD size);
  DWORD ConvertDefinedString(char* buffer, DWORD size, bool escapes);

  DWORD SetValue(const char* section, const char* key, const char* value);
  DWORD SetValue(const char* section, const char* key, DWORD value);
  DWORD SetValue(const char* section, const char* key, const CtlSize& value);
  DWORD SetValue(const char* section, const char* key, const CtlPoint& value);
  DWORD SetValue(const char* section, const char* key, const DWORD* colour);
  DWORD SetValue(const char* section, const char* key, const CtlRect& value);
  DWORD SetData(const char* section, const char* key, const char* value);
  DWORD WriteData(const char* path, DWORD a, DWORD b, const void* p);

  bool mainLoaded() const { return mainLoaded_ != 0; }
  bool secondLoaded() const { return secondLoaded_ != 0; }
  const CSectionList& mainList() const { return main_; }

  // The steps of LoadFile, exposed for the parser's tests.
  static std::string ProcessData(const std::string& text);
  static DWORD ReadOneLine(const char* text, std::string& line, size_t& consumed);
  static bool IsSection(const std::string& line);
  void Parsing(const std::string& processed, CSectionList& target);

 private:
  // The number tokens of a value split at commas; 13 when it is missing.
  DWORD numbers(const char* section, const char* key, std::vector<DWORD>& out);

  CSectionList main_;
  CSectionList second_;
  BYTE mainLoaded_ = 0;
  BYTE secondLoaded_ = 0;
  char mainPath_[kProfilePathChars] = {};
};
