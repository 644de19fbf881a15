// Private profile (INI) reads with the Windows rules for lookup, trimming,
// quoting and truncation. The file is read afresh on every call: other
// processes may change it between calls.
#include "platform/profile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kernel32/profile_lines.h"
#include "platform/machine/ascii.h"
#include "platform/lasterror.h"
#include "machine/machine.h"
#include "machine/wide_text.h"
#include "platform/machine/wide.h"

namespace {

using qv::platform::ascii::equalsIgnoreCase;
using qv::platform::ascii::trim;

constexpr const char* kUserProfile = "WIN.INI";
// Profiles are small text files; anything larger is not read at all.
constexpr long kMaxProfileBytes = 16L * 1024 * 1024;

bool namesDirectory(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos ||
         (name.size() >= 2 && name[1] == ':');
}

// A bare file name lives in the Windows directory, as on Windows.
std::optional<std::string> profileHostPath(LPCSTR fileName) {
  std::string_view name = fileName ? fileName : kUserProfile;
  if (!namesDirectory(name)) {
    std::string full(qv::platform::kWindowsDirectory);
    full += '\\';
    full += name;
    return qv::platform::toHostPath(full);
  }
  return qv::platform::toHostPath(name);
}

std::optional<std::string> readProfile(LPCSTR fileName) {
  std::optional<std::string> path = profileHostPath(fileName);
  if (!path) return std::nullopt;
  std::FILE* f = std::fopen(path->c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    if (static_cast<long>(text.size()) > kMaxProfileBytes) {
      std::fclose(f);
      return std::nullopt;
    }
  }
  std::fclose(f);
  return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(qv::platform::profileLineText(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// "[name]" gives the section name; anything else is not a header.
std::optional<std::string_view> sectionHeader(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(line.substr(1, close - 1));
}

bool isComment(std::string_view line) {
  line = trim(line);
  return !line.empty() && line.front() == ';';
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

std::optional<Entry> keyLine(std::string_view line) {
  if (isComment(line)) return std::nullopt;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  std::string_view value = trim(line.substr(eq + 1));
  // A value in a matching pair of quotes is given without them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return Entry{key, value};
}

// The first value of key in the first section of that name.
std::optional<std::string> findValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  bool seenSection = false;
  for (std::string_view line : splitLines(text)) {
    if (auto name = sectionHeader(line)) {
      if (inSection) return std::nullopt;
      inSection = !seenSection && equalsIgnoreCase(*name, section);
      seenSection = seenSection || inSection;
      continue;
    }
    if (!inSection) continue;
    if (auto e = keyLine(line); e && equalsIgnoreCase(e->key, key)) return std::string(e->value);
  }
  return std::nullopt;
}

// The list form: names one after another, each NUL-terminated, with one more
// NUL at the end.
std::string sectionNames(std::string_view text) {
  std::string list;
  for (std::string_view line : splitLines(text))
    if (auto name = sectionHeader(line)) (list += *name) += '\0';
  return list;
}

std::string keyNames(std::string_view text, std::string_view section) {
  std::string list;
  bool inSection = false;
  bool seenSection = false;
  for (std::string_view line : splitLines(text)) {
    if (auto name = sectionHeader(line)) {
      if (inSection) break;
      inSection = !seenSection && equalsIgnoreCase(*name, section);
      seenSection = seenSection || inSection;
      continue;
    }
    if (!inSection) continue;
    if (auto e = keyLine(line)) (list += e->key) += '\0';
  }
  return list;
}

// Copy a single value: at most outSize - 1 characters and a NUL; the result
// is the number of characters copied.
template <class Char>
DWORD copyValue(std::basic_string_view<Char> value, Char* out, DWORD outSize) {
  size_t n = value.size() < outSize - 1 ? value.size() : outSize - 1;
  std::copy_n(value.data(), n, out);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Copy a NUL-separated list with its final double NUL. A list that does not
// fit is cut after outSize - 2 characters, ends in two NULs and the result is
// outSize - 2, as on Windows.
template <class Char>
DWORD copyList(std::basic_string_view<Char> list, Char* out, DWORD outSize) {
  if (outSize < 2) {
    out[0] = 0;
    return 0;
  }
  if (list.size() + 1 <= outSize) {
    std::copy_n(list.data(), list.size(), out);
    out[list.size()] = 0;
    return static_cast<DWORD>(list.empty() ? 0 : list.size());
  }
  std::copy_n(list.data(), outSize - 2, out);
  out[outSize - 2] = 0;
  out[outSize - 1] = 0;
  return outSize - 2;
}

// Text files written by Windows tools come as UTF-16LE with a byte-order
// mark, as UTF-8, or in the ANSI code page; the reader works on UTF-8.
bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (more == 9 || i + more >= s.size() + (more ? 0 : 1)) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

bool hasUtf16Mark(const std::string& raw) {
  return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE;
}

// The characters after the mark, a lone surrogate as U+FFFD.
std::u16string utf16Text(const std::string& raw) {
  std::u16string u;
  for (size_t i = 2; i + 1 < raw.size(); i += 2)
    u.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8)));
  qv::platform::replaceLoneSurrogates(u);
  return u;
}

std::string asUtf8(const std::string& raw) {
  if (hasUtf16Mark(raw)) return qv::platform::utf16ToUtf8(utf16Text(raw)).value_or(std::string());
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
  if (isUtf8(raw)) return raw;
  return qv::platform::utf16ToUtf8(qv::platform::ansi::widen(raw)).value_or(std::string());
}

// The A calls on a file behind a Unicode mark (UTF-16 or UTF-8) look up as
// the W calls do, in Unicode, their names converted from the ANSI code page
// and their answers back to it; on any other file they work on its bytes.
struct AnsiView {
  bool unicode = false;
  std::string in(LPCSTR s) const {
    return unicode ? qv::platform::utf16ToUtf8(qv::platform::ansi::widen(s)).value_or(std::string()) : std::string(s);
  }
  std::string out(const std::string& s) const {
    return unicode ? qv::platform::ansi::narrow(qv::platform::utf8ToUtf16(s)) : s;
  }
};

AnsiView ansiView(std::optional<std::string>& text) {
  AnsiView v;
  if (text && (hasUtf16Mark(*text) || text->compare(0, 3, "\xEF\xBB\xBF") == 0)) {
    v.unicode = true;
    text = asUtf8(*text);
  }
  return v;
}

// Leading blanks, an optional sign and decimal digits; no digits → nothing.
std::optional<UINT> parseLeadingInt(std::string_view s) {
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  UINT value = 0;
  size_t digits = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<UINT>(c - '0');  // wraps like the 32-bit original
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return negative ? 0u - value : value;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD outSize,
                               LPCSTR fileName) {
  if (!out || outSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::string> text = readProfile(fileName);
  if (!text) SetLastError(ERROR_FILE_NOT_FOUND);
  const AnsiView view = ansiView(text);

  if (!section) return copyList<char>(text ? view.out(sectionNames(*text)) : std::string(), out, outSize);
  if (!key) return copyList<char>(text ? view.out(keyNames(*text, view.in(section))) : std::string(), out, outSize);

  std::optional<std::string> value;
  if (text) value = findValue(*text, view.in(section), view.in(key));
  if (value) {
    value = view.out(*value);
  } else {
    // Windows trims trailing blanks from the default.
    std::string_view d = defaultValue ? std::string_view(defaultValue) : std::string_view();
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
    value = std::string(d);
  }
  return copyValue<char>(*value, out, outSize);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  const UINT fallback = static_cast<UINT>(defaultValue);
  if (!section || !key) return fallback;
  std::optional<std::string> text = readProfile(fileName);
  if (!text) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return fallback;
  }
  const AnsiView view = ansiView(text);
  std::optional<std::string> value = findValue(*text, view.in(section), view.in(key));
  if (!value) return fallback;
  return parseLeadingInt(*value).value_or(fallback);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  return GetPrivateProfileIntA(section, key, defaultValue, kUserProfile);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD outSize,
                               LPCWSTR fileName) {
  using qv::platform::utf16ToUtf8;
  using qv::platform::utf8ToUtf16;
  if (!out || outSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    // Names that no UTF-8 can hold (unpaired surrogates) name nothing.
    auto narrow = [](LPCWSTR s) { return s ? utf16ToUtf8(s).value_or(std::string("\x01")) : std::string(); };
    const std::string file = fileName ? narrow(fileName) : std::string(kUserProfile);
    std::optional<std::string> text = readProfile(file.c_str());
    if (text) {
      text = asUtf8(*text);
    } else {
      SetLastError(ERROR_FILE_NOT_FOUND);
    }
    if (!section) return copyList<char16_t>(utf8ToUtf16(text ? sectionNames(*text) : std::string()), out, outSize);
    if (!key)
      return copyList<char16_t>(utf8ToUtf16(text ? keyNames(*text, narrow(section)) : std::string()), out, outSize);
    std::optional<std::string> value;
    if (text) value = findValue(*text, narrow(section), narrow(key));
    if (value) return copyValue<char16_t>(utf8ToUtf16(*value), out, outSize);
    std::u16string_view d = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
    while (!d.empty() && (d.back() == u' ' || d.back() == u'\t')) d.remove_suffix(1);
    return copyValue<char16_t>(d, out, outSize);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    out[0] = 0;
    return 0;
  }
}
