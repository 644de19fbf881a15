// Private profile writes: the file is read, edited as lines and written
// back whole, with the Windows placement rules.
#include "platform/profile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel32/paths.h"
#include "machine/wide_text.h"
#include "platform/machine/ascii.h"
#include "machine/machine.h"
#include "platform/lasterror.h"

namespace {

using qv::platform::ascii::equalsIgnoreCase;
using qv::platform::ascii::trim;

std::optional<std::string> profilePath(LPCSTR fileName) {
  const std::string_view name = fileName ? fileName : "WIN.INI";
  if (name.find_first_of("\\/:") == std::string_view::npos)
    return qv::platform::ansi::hostPath((std::string(qv::platform::kWindowsDirectory) + "\\" + std::string(name)).c_str());
  return qv::platform::ansi::hostPath(std::string(name).c_str());
}

std::vector<std::string> readLines(const std::string& host) {
  std::vector<std::string> lines;
  std::ifstream in(host, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool writeLines(const std::string& host, const std::vector<std::string>& lines) {
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  for (const auto& l : lines) out << l << "\r\n";
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string_view> headerName(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(line.substr(1, close - 1));
}

std::string_view keyOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
}

struct Span {
  size_t header;  // index of the header line
  size_t end;     // one past the section's last line
};

std::optional<Span> findSection(const std::vector<std::string>& lines, std::string_view section) {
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
size_t insertionPoint(const std::vector<std::string>& lines, const Span& s) {
  size_t at = s.end;
  while (at > s.header + 1 && trim(lines[at - 1]).empty()) --at;
  return at;
}

BOOL fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

template <typename Edit>
BOOL editProfile(LPCSTR fileName, Edit edit) {
  auto host = profilePath(fileName);
  if (!host) return fail(ERROR_PATH_NOT_FOUND);
  try {
    std::vector<std::string> lines = readLines(*host);
    if (!edit(lines)) return TRUE;
    if (!writeLines(*host, lines)) return fail(ERROR_ACCESS_DENIED);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !*section) return fail(ERROR_INVALID_PARAMETER);
  return editProfile(fileName, [&](std::vector<std::string>& lines) {
    auto span = findSection(lines, section);
    if (!key) {
      if (!span) return false;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
                  lines.begin() + static_cast<std::ptrdiff_t>(span->end));
      return true;
    }
    if (span) {
      for (size_t i = span->header + 1; i < span->end; ++i) {
        if (!equalsIgnoreCase(keyOf(lines[i]), key)) continue;
        if (value) lines[i] = std::string(key) + "=" + value;
        else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
      if (!value) return false;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertionPoint(lines, *span)),
                   std::string(key) + "=" + value);
      return true;
    }
    if (!value) return false;
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::string(key) + "=" + value);
    return true;
  });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR list, LPCSTR fileName) {
  if (!section || !*section) return fail(ERROR_INVALID_PARAMETER);
  return editProfile(fileName, [&](std::vector<std::string>& lines) {
    std::vector<std::string> body;
    for (const char* p = list; p && *p; p += std::char_traits<char>::length(p) + 1) body.emplace_back(p);
    auto span = findSection(lines, section);
    if (!span) {
      lines.push_back("[" + std::string(section) + "]");
      lines.insert(lines.end(), body.begin(), body.end());
      return true;
    }
    const size_t at = insertionPoint(lines, *span);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(at));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(span->header + 1), body.begin(), body.end());
    return true;
  });
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, "WIN.INI");
}
