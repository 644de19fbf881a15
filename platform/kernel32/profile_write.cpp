// Private profile writes: the file is read, edited as lines and written
// back whole, with the Windows placement rules, in the encoding it came in.
#include "platform/profile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kernel32/paths.h"
#include "kernel32/profile_lines.h"
#include "machine/wide_text.h"
#include "machine/machine.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"

namespace {

// A file that begins with the UTF-16LE mark stays UTF-16LE with its mark,
// one behind the UTF-8 mark stays UTF-8 with it; any other is bytes of the
// ANSI code page and stays so. Lines are edited as UTF-16 either way: the
// code page maps every byte to a character of its own, so the lines of an
// ANSI or UTF-8 file go back byte for byte, and what a UTF-8 file is given
// is written as its UTF-8 bytes, as the reader reads it.
enum class Encoding { ansi, utf8, utf16le };

constexpr unsigned char kUtf16Mark[] = {0xFF, 0xFE};
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct Profile {
  Encoding encoding = Encoding::ansi;
  std::vector<std::u16string> lines;
};

std::optional<std::string> profilePath(LPCSTR fileName) {
  const std::string_view name = fileName ? fileName : "WIN.INI";
  if (name.find_first_of("\\/:") == std::string_view::npos)
    return qv::platform::ansi::hostPath((std::string(qv::platform::kWindowsDirectory) + "\\" + std::string(name)).c_str());
  return qv::platform::ansi::hostPath(std::string(name).c_str());
}

bool startsWithUtf16Mark(const std::string& raw) {
  return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == kUtf16Mark[0] &&
         static_cast<unsigned char>(raw[1]) == kUtf16Mark[1];
}

std::u16string decodeUtf16(const std::string& raw) {
  std::u16string text;
  text.reserve(raw.size() / 2);
  for (size_t i = 2; i + 1 < raw.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                         (static_cast<unsigned char>(raw[i + 1]) << 8)));
  return text;
}

Profile readProfile(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), {}};
  Profile p;
  p.encoding = startsWithUtf16Mark(raw)                         ? Encoding::utf16le
               : std::string_view(raw).substr(0, 3) == kUtf8Mark ? Encoding::utf8
                                                                 : Encoding::ansi;
  const std::u16string text = p.encoding == Encoding::utf16le ? decodeUtf16(raw)
                              : p.encoding == Encoding::utf8  ? qv::platform::ansi::widen(raw.substr(3))
                                                              : qv::platform::ansi::widen(raw);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    p.lines.push_back(std::move(line));
    start = end + 1;
  }
  return p;
}

bool writeProfile(const std::string& host, const Profile& p) {
  std::string bytes;
  if (p.encoding == Encoding::utf16le) {
    bytes.assign(std::begin(kUtf16Mark), std::end(kUtf16Mark));
    for (const auto& l : p.lines)
      for (char16_t c : l + u"\r\n") {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
      }
  } else {
    if (p.encoding == Encoding::utf8) bytes = kUtf8Mark;
    for (const auto& l : p.lines) (bytes += qv::platform::ansi::narrow(l)) += "\r\n";
  }
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// Names compare as the reader compares them: ASCII letters without case.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::u16string_view> headerName(std::u16string_view line) {
  line = trim(qv::platform::profileLineText(line));
  if (line.empty() || line.front() != u'[') return std::nullopt;
  const size_t close = line.find(u']');
  if (close == std::u16string_view::npos) return std::nullopt;
  return trim(line.substr(1, close - 1));
}

std::u16string_view keyOf(std::u16string_view line) {
  line = qv::platform::profileLineText(line);
  const size_t eq = line.find(u'=');
  return eq == std::u16string_view::npos ? std::u16string_view() : trim(line.substr(0, eq));
}

struct Span {
  size_t header;  // index of the header line
  size_t end;     // one past the section's last line
};

std::optional<Span> findSection(const std::vector<std::u16string>& lines, std::u16string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = headerName(lines[i]);
    if (!name || !equalsIgnoreCase(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !headerName(lines[end])) ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

// One past the last non-blank line of the section, so a new key sits with
// the others rather than after the blank line that separates sections.
size_t insertionPoint(const std::vector<std::u16string>& lines, const Span& s) {
  size_t at = s.end;
  while (at > s.header + 1 && trim(lines[at - 1]).empty()) --at;
  return at;
}

using qv::platform::ansi::fail;

std::ptrdiff_t at(size_t i) { return static_cast<std::ptrdiff_t>(i); }

// Text given to write, as the file's lines hold it: in a UTF-8 file, its
// UTF-8 bytes; a lone surrogate, which UTF-8 cannot hold, as U+FFFD.
std::u16string asFileText(Encoding encoding, std::u16string text) {
  if (encoding != Encoding::utf8) return text;
  qv::platform::replaceLoneSurrogates(text);
  return qv::platform::ansi::widen(qv::platform::utf16ToUtf8(text).value_or(std::string()));
}

// `edit` gets the lines and a way to put given text as the lines hold it.
template <typename Edit>
BOOL editProfile(const std::optional<std::string>& host, Edit edit) {
  if (!host) return fail(ERROR_PATH_NOT_FOUND);
  try {
    Profile profile = readProfile(*host);
    const auto asFile = [&](const std::u16string& text) { return asFileText(profile.encoding, text); };
    if (!edit(profile.lines, asFile)) return TRUE;
    if (!writeProfile(*host, profile)) return fail(ERROR_ACCESS_DENIED);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// A bare file name lives in the Windows directory, as the A form's does.
std::optional<std::string> profilePathW(LPCWSTR fileName) {
  if (!fileName) return profilePath(nullptr);
  const std::u16string_view name(fileName);
  if (name.find_first_of(u"\\/:") != std::u16string_view::npos) return qv::platform::hostPathOf(fileName);
  const std::u16string full = qv::platform::utf8ToUtf16(qv::platform::kWindowsDirectory) + u"\\" + std::u16string(name);
  return qv::platform::hostPathOf(full.c_str());
}

// One key written, replaced or removed (no value), or a section removed (no
// key); names and value as UTF-16, the file in its own encoding.
BOOL writeString(const std::optional<std::string>& host, const std::u16string& givenName,
                 const std::optional<std::u16string>& givenKey, const std::optional<std::u16string>& givenValue) {
  return editProfile(host, [&](std::vector<std::u16string>& lines, const auto& asFile) {
    const std::u16string name = asFile(givenName);
    const auto key = givenKey ? std::optional(asFile(*givenKey)) : std::nullopt;
    const auto value = givenValue ? std::optional(asFile(*givenValue)) : std::nullopt;
    auto span = findSection(lines, name);
    if (!key) {
      if (!span) return false;
      lines.erase(lines.begin() + at(span->header), lines.begin() + at(span->end));
      return true;
    }
    const std::optional<std::u16string> line = value ? std::optional(*key + u"=" + *value) : std::nullopt;
    if (span) {
      for (size_t i = span->header + 1; i < span->end; ++i) {
        if (!equalsIgnoreCase(keyOf(lines[i]), *key)) continue;
        if (line) lines[i] = *line;
        else lines.erase(lines.begin() + at(i));
        return true;
      }
      if (!line) return false;
      lines.insert(lines.begin() + at(insertionPoint(lines, *span)), *line);
      return true;
    }
    if (!line) return false;
    lines.push_back(u"[" + name + u"]");
    lines.push_back(*line);
    return true;
  });
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  using qv::platform::ansi::widen;
  if (!section || !*section) return fail(ERROR_INVALID_PARAMETER);
  auto wide = [](LPCSTR s) { return s ? std::optional(widen(s)) : std::nullopt; };
  return writeString(profilePath(fileName), widen(section), wide(key), wide(value));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section || !*section) return fail(ERROR_INVALID_PARAMETER);
  auto text = [](LPCWSTR s) { return s ? std::optional(std::u16string(s)) : std::nullopt; };
  return writeString(profilePathW(fileName), section, text(key), text(value));
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR list, LPCSTR fileName) {
  using qv::platform::ansi::widen;
  if (!section || !*section) return fail(ERROR_INVALID_PARAMETER);
  return editProfile(profilePath(fileName), [&](std::vector<std::u16string>& lines, const auto& asFile) {
    std::vector<std::u16string> body;
    for (const char* p = list; p && *p; p += std::char_traits<char>::length(p) + 1) body.push_back(asFile(widen(p)));
    const std::u16string name = asFile(widen(section));
    auto span = findSection(lines, name);
    if (!span) {
      lines.push_back(u"[" + name + u"]");
      lines.insert(lines.end(), body.begin(), body.end());
      return true;
    }
    const size_t end = insertionPoint(lines, *span);
    lines.erase(lines.begin() + at(span->header + 1), lines.begin() + at(end));
    lines.insert(lines.begin() + at(span->header + 1), body.begin(), body.end());
    return true;
  });
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, "WIN.INI");
}
