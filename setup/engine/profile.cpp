// Script files: reading, comment removal, percent tokens and typed values.
#include "engine/profile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/modules.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/profile.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

constexpr const char* kStringsSection = "STRINGS";
// A script file is a few kilobytes; a larger one is refused, not half read.
constexpr DWORD kMaxScriptBytes = 16u * 1024 * 1024;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool readWholeFile(const char* path, std::string& out, DWORD& error) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  char chunk[8192];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!ReadFile(f, chunk, sizeof chunk, &got, nullptr)) {
      error = GetLastError();
      ok = false;
      break;
    }
    if (got == 0) break;
    if (out.size() + got > kMaxScriptBytes) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      ok = false;
      break;
    }
    out.append(chunk, got);
  }
  CloseHandle(f);
  return ok;
}

std::vector<std::string> commaTokens(std::string_view value) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == ',') ++i;
    const size_t start = i;
    while (i < value.size() && value[i] != ',') ++i;
    if (i > start) tokens.emplace_back(value.substr(start, i - start));
  }
  return tokens;
}

std::string applyEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n')) {
      out += s[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool validText(const char* s) { return s && *s; }

}  // namespace

DWORD StringToDword(const char* input) {
  if (!input) return 0;
  const std::string s = text::toUpper(input);
  if (s.find("0X") != std::string::npos) {
    const std::string digits = text::replaceAll(s, "0X", "");
    DWORD value = 0;
    const size_t start = digits.size() > 8 ? digits.size() - 8 : 0;
    for (size_t i = start; i < digits.size(); ++i) {
      const char c = digits[i];
      const DWORD d = !isHexDigit(c) ? 0 : (c <= '9' ? DWORD(c - '0') : DWORD(c - 'A' + 10));
      value = (value << 4) | d;
    }
    return value;
  }
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // The decimal reading saturates like the C library's, then keeps the low
  // 32 bits, so "-1" is 0xFFFFFFFF.
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 0xFFFFFFFFll) v = 0x7FFFFFFF;
  }
  if (negative) v = -v;
  return static_cast<DWORD>(static_cast<int32_t>(v));
}

CProfile::CProfile() = default;

CProfile::CProfile(const char* mainPath, const char* secondPath) { Create(mainPath, secondPath); }

CProfile::~CProfile() = default;

DWORD CProfile::Create(const char* mainPath, const char* secondPath, int) {
  if (LoadFile(mainPath, main_) != ERROR_SUCCESS) return ERROR_SUCCESS;
  text::copyTruncated(mainPath_, sizeof mainPath_, mainPath);
  mainLoaded_ = 1;
  if (LoadFile(secondPath, second_) == ERROR_SUCCESS) secondLoaded_ = 1;
  return ERROR_SUCCESS;
}

DWORD CProfile::Reload(const char* mainPath, const char* secondPath) {
  mainLoaded_ = secondLoaded_ = 0;
  main_.Delete();
  second_.Delete();
  std::memset(mainPath_, 0, sizeof mainPath_);
  return Create(mainPath, secondPath);
}

DWORD CProfile::LoadFile(const char* path, CSectionList& target) {
  if (!validText(path)) return ERROR_INVALID_PARAMETER;
  std::string data;
  DWORD error = ERROR_SUCCESS;
  if (!readWholeFile(path, data, error)) return error;
  try {
    data += "\r\n";
    Parsing(ProcessData(data), target);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_SUCCESS;
}

std::string CProfile::ProcessData(const std::string& in) {
  std::string out;
  out.reserve(in.size() + 2);
  bool inQuotes = false;
  bool atLineStart = true;
  const size_t n = in.size();
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < n) {
    if (!inQuotes && i + 1 < n && in[i] == '/' && in[i + 1] == '/') {
      while (i < n && !isBreak(in[i])) ++i;
      if (i >= n) break;
      while (i < n && isBreak(in[i])) ++i;
      if (!atLineStart) out += "\r\n";
      atLineStart = true;
      continue;
    }
    if (!inQuotes && i + 1 < n && in[i] == '/' && in[i + 1] == '*') {
      const size_t close = in.find("*/", i + 2);
      // An unclosed comment ends the text; what the line held before it
      // never gets its line break and so is never read.
      if (close == std::string::npos) break;
      i = close + 2;
      continue;
    }
    const char c = in[i];
    if (isBreak(c)) {
      out += "\r\n";
      while (i < n && isBreak(in[i])) ++i;
      atLineStart = true;
      continue;
    }
    if (c == '"') inQuotes = !inQuotes;
    out += c;
    atLineStart = false;
    ++i;
  }
  return out;
}

DWORD CProfile::ReadOneLine(const char* input, std::string& line, size_t& consumed) {
  if (!input) return ERROR_INVALID_PARAMETER;
  size_t i = 0;
  while (input[i] && input[i] != '\n' && !(input[i] == '\r' && input[i + 1] == '\n')) {
    if (i >= kProfileLineChars) return ERROR_OUTOFMEMORY;
    ++i;
  }
  if (!input[i]) return ERROR_NO_MORE_ITEMS;
  line.assign(text::trimBlanks(std::string_view(input, i)));
  consumed = i + (input[i] == '\r' ? 2 : 1);
  return ERROR_SUCCESS;
}

bool CProfile::IsSection(const std::string& line) {
  const std::string_view t = text::trimBlanks(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

void CProfile::Parsing(const std::string& processed, CSectionList& target) {
  const char* p = processed.c_str();
  SECTION_LIST* current = nullptr;
  std::string line;
  size_t consumed = 0;
  for (;;) {
    const DWORD read = ReadOneLine(p, line, consumed);
    if (read == ERROR_OUTOFMEMORY) {
      // A line longer than a value can hold is left out alone: stopping
      // there lost every section after it, and with them items and pages.
      const char* next = std::strchr(p, '\n');
      if (!next) break;
      p = next + 1;
      continue;
    }
    if (read != ERROR_SUCCESS) break;
    p += consumed;
    if (line.empty()) continue;
    if (IsSection(line)) {
      if (SECTION_LIST* s = target.AddSection(line.c_str())) current = s;
      continue;
    }
    if (current) target.AddLine(current, line.c_str(), false);
  }
}

DWORD CProfile::GetString(const char* section, const char* key, char* buffer, DWORD size, bool escapes) {
  if (!validText(section) || !validText(key) || !buffer || size == 0) return ERROR_INVALID_PARAMETER;
  if (!main_.GetValue(section, key, buffer, size, 0)) return kProfileErrorInvalidData;
  ConvertDefinedString(buffer, size, escapes);
  return ERROR_SUCCESS;
}

DWORD CProfile::GetDword(const char* section, const char* key, DWORD* out) {
  if (!validText(section) || !validText(key) || !out) return ERROR_INVALID_PARAMETER;
  const SECTION_LIST* s = main_.FindSection(section);
  const LINE_LIST* l = main_.FindKey(s, key, 0);
  if (!l) return kProfileErrorInvalidData;
  *out = StringToDword(l->value);
  return ERROR_SUCCESS;
}

DWORD CProfile::numbers(const char* section, const char* key, std::vector<DWORD>& out) {
  if (!validText(section) || !validText(key)) return ERROR_INVALID_PARAMETER;
  std::vector<char> work(kProfileWorkBytes);
  if (DWORD e = GetString(section, key, work.data(), static_cast<DWORD>(work.size()), false); e != ERROR_SUCCESS)
    return e;
  for (const std::string& t : commaTokens(work.data())) out.push_back(StringToDword(t.c_str()));
  return ERROR_SUCCESS;
}

DWORD CProfile::GetControl(const char* section, const char* key, CtlSize* out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  std::vector<DWORD> n;
  if (DWORD e = numbers(section, key, n); e != ERROR_SUCCESS) return e;
  if (n.size() < 2) return ERROR_INVALID_PARAMETER;
  *out = {static_cast<LONG>(n[0]), static_cast<LONG>(n[1])};
  return ERROR_SUCCESS;
}

DWORD CProfile::GetControl(const char* section, const char* key, CtlPoint* out) {
  std::vector<DWORD> n;
  if (!out || numbers(section, key, n) != ERROR_SUCCESS || n.size() < 2) return ERROR_INVALID_PARAMETER;
  *out = {static_cast<LONG>(n[0]), static_cast<LONG>(n[1])};
  return ERROR_SUCCESS;
}

DWORD CProfile::GetControl(const char* section, const char* key, DWORD* colour) {
  if (!colour) return ERROR_INVALID_PARAMETER;
  std::vector<DWORD> n;
  if (DWORD e = numbers(section, key, n); e != ERROR_SUCCESS) return e;
  if (n.size() < 3) return ERROR_INVALID_PARAMETER;
  *colour = (n[0] & 0xFF) | ((n[1] & 0xFF) << 8) | ((n[2] & 0xFF) << 16);
  return ERROR_SUCCESS;
}

DWORD CProfile::GetControl(const char* section, const char* key, CtlRect* out) {
  std::vector<DWORD> n;
  if (!out || numbers(section, key, n) != ERROR_SUCCESS || n.size() < 4) return ERROR_INVALID_PARAMETER;
  *out = {static_cast<LONG>(n[0]), static_cast<LONG>(n[1]), static_cast<LONG>(n[2]), static_cast<LONG>(n[3])};
  return ERROR_SUCCESS;
}

DWORD CProfile::GetSectionName(char* buffer, DWORD size, bool nulSeparated) {
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  std::memset(buffer, nulSeparated ? 0 : ' ', size);
  buffer[size - 1] = '\0';
  const SECTION_LIST* s = main_.head();
  if (!s) return kProfileErrorInvalidData;
  size_t pos = 0;
  for (; s; s = s->next) {
    const size_t len = std::strlen(s->name);
    // Room for the name, its separator and the list's final NUL.
    if (len + 1 >= size - pos) return ERROR_OUTOFMEMORY;
    std::memcpy(buffer + pos, s->name, len);
    buffer[pos + len] = nulSeparated ? '\0' : ' ';
    pos += len + 1;
  }
  return ERROR_SUCCESS;
}

DWORD CProfile::GetAllKey(const char* section, char* buffer, DWORD size, bool valueOnly, bool escapes) {
  if (!validText(section) || !buffer) return ERROR_INVALID_PARAMETER;
  std::memset(buffer, 0, size);
  const SECTION_LIST* s = main_.FindSection(section);
  if (!s) return kProfileErrorInvalidData;
  std::vector<char> work(kProfileWorkBytes);
  size_t pos = 0;
  for (const LINE_LIST* l = s->firstLine; l; l = l->next) {
    std::string entry;
    if (l->value[0]) {
      text::copyTruncated(work.data(), work.size(), std::string(l->key) + " = " + l->value);
      ConvertDefinedString(work.data(), static_cast<DWORD>(work.size()), escapes);
      entry = work.data();
    } else if (!valueOnly) {
      entry = l->key;
    } else {
      continue;
    }
    // An empty entry would read as the list's end and hide every line after
    // it (a stray "=" among the items).
    if (entry.empty()) continue;
    if (pos + entry.size() + 1 >= size) return ERROR_OUTOFMEMORY;
    std::memcpy(buffer + pos, entry.c_str(), entry.size() + 1);
    pos += entry.size() + 1;
  }
  return ERROR_SUCCESS;
}

DWORD CProfile::GetStringValue(const char* name, char* buffer, DWORD size) {
  if (!validText(name) || !buffer || size == 0) return ERROR_INVALID_PARAMETER;
  const LINE_LIST* l = nullptr;
  if (secondLoaded_) l = second_.FindKey(second_.FindSection(kStringsSection), name, 0);
  if (!l) l = main_.FindKey(main_.FindSection(kStringsSection), name, 0);
  if (!l) return kProfileErrorInvalidData;
  text::copyTruncated(buffer, size, text::trim(l->value, "\""));
  return ERROR_SUCCESS;
}

DWORD CProfile::ConvertDefinedString(char* buffer, DWORD size, bool escapes) {
  if (!buffer || size == 0 || !*buffer) return ERROR_INVALID_PARAMETER;
  std::string work(buffer, text::boundedLength(buffer, size));
  std::vector<char> value(kProfileWorkBytes);
  DWORD last = ERROR_SUCCESS;
  int replacements = 0;
  size_t pos = 0;
  while (true) {
    const size_t open = work.find('%', pos);
    if (open == std::string::npos) break;
    const size_t close = work.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string token = work.substr(open, close - open + 1);
    last = GetStringValue(token.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (last != ERROR_SUCCESS) {
      pos = open + 1;
      continue;
    }
    // A value that names itself, directly or through others, would grow the
    // text for ever: stop, keep the caller's text and say it does not fit.
    const std::string_view v(value.data());
    size_t hits = 0;
    for (size_t at = work.find(token, open); at != std::string::npos; at = work.find(token, at + token.size())) ++hits;
    const uint64_t grown = work.size() + uint64_t{hits} * v.size();
    if (++replacements > kMaxTokenReplacements || grown > kProfileWorkBytes) return ERROR_OUTOFMEMORY;
    work = work.substr(0, open) + text::replaceAll(std::string_view(work).substr(open), token, v);
    pos = open;
  }
  if (escapes) work = applyEscapes(work);
  if (work.size() >= size) return ERROR_OUTOFMEMORY;
  std::memcpy(buffer, work.c_str(), work.size() + 1);
  return last;
}

DWORD CProfile::SetValue(const char* section, const char* key, const char* value) {
  if (!validText(section) || !key || !value) return ERROR_INVALID_PARAMETER;
  if (!*key) {
    const char emptyList[2] = {0, 0};
    if (!WritePrivateProfileSectionA(section, emptyList, mainPath_)) return GetLastError();
    return ERROR_SUCCESS;
  }
  return SetData(section, key, value);
}

DWORD CProfile::SetValue(const char* section, const char* key, DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const CtlSize& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(v.cx), static_cast<int>(v.cy));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const CtlPoint& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(v.x), static_cast<int>(v.y));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const DWORD* colour) {
  if (!colour) return ERROR_INVALID_PARAMETER;
  char text[48];
  std::snprintf(text, sizeof text, "%d,%d,%d", static_cast<int>(*colour & 0xFF), static_cast<int>((*colour >> 8) & 0xFF),
                static_cast<int>((*colour >> 16) & 0xFF));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const CtlRect& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", static_cast<int>(v.left), static_cast<int>(v.top),
                static_cast<int>(v.right), static_cast<int>(v.bottom));
  return SetData(section, key, text);
}

DWORD CProfile::SetData(const char* section, const char* key, const char* value) {
  if (!validText(section) || !validText(key)) return ERROR_INVALID_PARAMETER;
  if (!WritePrivateProfileStringA(section, key, value ? value : "", mainPath_)) return GetLastError();
  return ERROR_SUCCESS;
}

DWORD CProfile::WriteData(const char*, DWORD, DWORD, const void*) { return ERROR_SUCCESS; }
