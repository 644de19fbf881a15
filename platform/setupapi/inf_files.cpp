// INF files: opened by path, their [Version] section read, and third-party
// INFs copied into the machine's INF folder as oem<N>.inf.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel32/paths.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/machine/ascii.h"
#include "platform/setup_api.h"

namespace qv::platform::setup_api {
namespace {

namespace fs = std::filesystem;

constexpr char kInfFolder[] = "C:\\WINDOWS\\inf";
// An INF is a small text; a larger file is no INF of ours to read.
constexpr uintmax_t kMaxInfBytes = 4u << 20;
// oem0.inf to oem9999.inf, as far as any machine gets.
constexpr int kMaxOemInfs = 10000;

struct InfFile {
  std::string path;
  DWORD style = INF_STYLE_NONE;
  std::vector<std::pair<std::string, std::string>> version;  // [Version] keys and values, in order
};

struct OpenInfs {
  std::mutex mutex;
  std::set<const InfFile*> live;
};

OpenInfs& openInfs() {
  static OpenInfs o;
  return o;
}

std::optional<InfFile> findInf(const void* h) {
  std::lock_guard lock(openInfs().mutex);
  const auto* inf = static_cast<const InfFile*>(h);
  if (!openInfs().live.count(inf)) return std::nullopt;
  return *inf;
}

// The file's bytes, read no further than the limit: a file that grows while
// it is read, or a device that never ends, is refused like a large one.
std::optional<std::string> readFile(const std::string& host) {
  std::error_code ec;
  if (!fs::is_regular_file(host, ec) || fs::file_size(host, ec) > kMaxInfBytes || ec) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char block[4096];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    text.append(block, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInfBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  std::string t(s.substr(first, last - first + 1));
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// The line without its comment (';' outside double quotes).
std::string_view uncommented(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

std::string asText(std::string s) {
  s.resize(std::min(s.size(), s.find('\0')));
  return s;
}

std::vector<std::pair<std::string, std::string>> versionSection(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> keys;
  bool inVersion = false;
  std::istringstream lines(text);
  for (std::string raw; std::getline(lines, raw);) {
    const std::string line = trimmed(uncommented(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inVersion = close != std::string::npos && ascii::toLower(line.substr(1, close - 1)) == "version";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inVersion || eq == std::string::npos) continue;
    // The information block holds each text up to a NUL: a NUL in the file
    // ends the text it stands in, and a key with no text is no key.
    std::string key = asText(trimmed(line.substr(0, eq)));
    if (key.empty()) continue;
    keys.emplace_back(std::move(key), asText(trimmed(line.substr(eq + 1))));
  }
  return keys;
}

const std::string* versionValue(const std::vector<std::pair<std::string, std::string>>& keys, std::string_view key) {
  const std::string wanted = ascii::toLower(key);
  for (const auto& [k, v] : keys)
    if (ascii::toLower(k) == wanted) return &v;
  return nullptr;
}

DWORD styleOf(const std::vector<std::pair<std::string, std::string>>& keys) {
  const std::string* signature = versionValue(keys, "Signature");
  if (!signature) return INF_STYLE_OLDNT;
  const std::string s = ascii::toLower(*signature);
  return s == "$windows nt$" || s == "$chicago$" || s == "$windows 95$" ? INF_STYLE_WIN4 : INF_STYLE_OLDNT;
}

HINF failInf(DWORD e) {
  SetLastError(e);
  return INVALID_HANDLE_VALUE_HINF;
}

BOOL fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// VersionData: the byte count of the texts (4 bytes, little-endian), then
// the INF's path and each [Version] key and value, every text
// NUL-terminated, and one more NUL. The count bounds every walk of it.
constexpr size_t kCountBytes = 4;

std::vector<char> versionData(const InfFile& inf) {
  std::vector<char> data(kCountBytes);
  data.insert(data.end(), inf.path.begin(), inf.path.end());
  data.push_back('\0');
  for (const auto& [k, v] : inf.version) {
    data.insert(data.end(), k.begin(), k.end());
    data.push_back('\0');
    data.insert(data.end(), v.begin(), v.end());
    data.push_back('\0');
  }
  data.push_back('\0');
  const size_t texts = data.size() - kCountBytes;
  for (size_t i = 0; i < kCountBytes; ++i) data[i] = static_cast<char>(texts >> (8 * i));
  return data;
}

// The texts of a block versionData laid out, each as far as its NUL within
// the block; nothing past the block's end or the first empty name.
std::vector<std::string_view> versionTexts(const BYTE* block) {
  size_t size = 0;
  for (size_t i = 0; i < kCountBytes; ++i) size |= size_t{block[i]} << (8 * i);
  const std::string_view all(reinterpret_cast<const char*>(block + kCountBytes), size);
  std::vector<std::string_view> texts;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\0', at);
    if (end == std::string_view::npos) break;
    texts.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return texts;
}

std::string infFolderPath(const std::string& name) { return std::string(kInfFolder) + "\\" + name; }

}  // namespace
}  // namespace qv::platform::setup_api

namespace sa = qv::platform::setup_api;

HINF SetupOpenInfFileA(LPCSTR fileName, LPCSTR infClass, DWORD style, UINT* errorLine) {
  try {
    if (errorLine) *errorLine = 0;
    if (!fileName || !*fileName) return sa::failInf(ERROR_INVALID_PARAMETER);
    const auto host = qv::platform::ansi::hostPath(fileName);
    const auto text = host ? sa::readFile(*host) : std::nullopt;
    if (!text) return sa::failInf(ERROR_FILE_NOT_FOUND);
    auto inf = std::make_unique<sa::InfFile>();
    inf->path = qv::platform::ansi::absolute(fileName).value_or(fileName);
    inf->version = sa::versionSection(*text);
    inf->style = sa::styleOf(inf->version);
    if (!(style & inf->style)) return sa::failInf(ERROR_WRONG_INF_STYLE);
    if (infClass) {
      const std::string* cls = sa::versionValue(inf->version, "Class");
      if (!cls || qv::platform::ascii::toLower(*cls) != qv::platform::ascii::toLower(infClass))
        return sa::failInf(ERROR_CLASS_MISMATCH);
    }
    std::lock_guard lock(sa::openInfs().mutex);
    sa::openInfs().live.insert(inf.get());
    return inf.release();
  } catch (const std::bad_alloc&) {
    return sa::failInf(ERROR_NOT_ENOUGH_MEMORY);
  }
}

void SetupCloseInfFile(HINF inf) {
  std::lock_guard lock(sa::openInfs().mutex);
  const auto* file = static_cast<const sa::InfFile*>(inf);
  if (sa::openInfs().live.erase(file)) delete file;
}

BOOL SetupGetInfInformationA(const void* infSpec, DWORD searchControl, PSP_INF_INFORMATION returnBuffer,
                             DWORD returnBufferSize, LPDWORD requiredSize) {
  try {
    if (searchControl != INFINFO_INF_SPEC_IS_HINF) return sa::fail(ERROR_INVALID_PARAMETER);
    const auto inf = sa::findInf(infSpec);
    if (!inf) return sa::fail(ERROR_INVALID_HANDLE);
    const std::vector<char> data = sa::versionData(*inf);
    const size_t total = offsetof(SP_INF_INFORMATION, VersionData) + data.size();
    if (requiredSize) *requiredSize = static_cast<DWORD>(total);
    if (!returnBuffer) return returnBufferSize ? sa::fail(ERROR_INVALID_PARAMETER) : TRUE;
    if (returnBufferSize < total) return sa::fail(ERROR_INSUFFICIENT_BUFFER);
    returnBuffer->InfStyle = inf->style;
    returnBuffer->InfCount = 1;
    std::memcpy(returnBuffer->VersionData, data.data(), data.size());
    return TRUE;
  } catch (const std::bad_alloc&) {
    return sa::fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL SetupQueryInfVersionInformationA(PSP_INF_INFORMATION infInformation, UINT infIndex, LPCSTR key,
                                      LPSTR returnBuffer, DWORD returnBufferSize, LPDWORD requiredSize) {
  if (!infInformation || !key || infIndex >= infInformation->InfCount) return sa::fail(ERROR_INVALID_PARAMETER);
  // The path first, then key and value pairs until an empty key.
  const std::vector<std::string_view> texts = sa::versionTexts(infInformation->VersionData);
  const std::string wanted = qv::platform::ascii::toLower(key);
  for (size_t i = 1; i + 1 < texts.size() && !texts[i].empty(); i += 2) {
    if (qv::platform::ascii::toLower(texts[i]) != wanted) continue;
    const std::string_view value = texts[i + 1];
    const auto needed = static_cast<DWORD>(value.size() + 1);
    if (requiredSize) *requiredSize = needed;
    if (!returnBuffer) return TRUE;
    if (returnBufferSize < needed) return sa::fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(returnBuffer, value.data(), value.size());
    returnBuffer[value.size()] = '\0';
    return TRUE;
  }
  return sa::fail(ERROR_INVALID_DATA);
}

BOOL SetupCopyOEMInfA(LPCSTR sourceInfFileName, LPCSTR, DWORD mediaType, DWORD copyStyle,
                      LPSTR destinationInfFileName, DWORD destinationSize, LPDWORD requiredSize, LPSTR* component) {
  namespace fs = std::filesystem;
  try {
    if (component) *component = nullptr;
    if (!sourceInfFileName || (mediaType != SPOST_NONE && mediaType != SPOST_PATH))
      return sa::fail(ERROR_INVALID_PARAMETER);
    const auto sourceHost = qv::platform::ansi::hostPath(sourceInfFileName);
    const auto bytes = sourceHost ? sa::readFile(*sourceHost) : std::nullopt;
    if (!bytes) return sa::fail(ERROR_FILE_NOT_FOUND);
    const auto folderHost = qv::platform::ansi::hostPath(sa::kInfFolder);
    if (!folderHost) return sa::fail(ERROR_PATH_NOT_FOUND);
    std::error_code ec;
    fs::create_directories(*folderHost, ec);
    // The same INF already there keeps its name; else the lowest free one.
    std::string name;
    bool exists = false;
    for (int n = 0; n < sa::kMaxOemInfs && !exists; ++n) {
      const std::string candidate = "oem" + std::to_string(n) + ".inf";
      const auto host = qv::platform::ansi::hostPath(sa::infFolderPath(candidate).c_str());
      if (!host) return sa::fail(ERROR_PATH_NOT_FOUND);
      if (!fs::exists(*host, ec)) {
        if (name.empty()) name = candidate;
        continue;
      }
      if (sa::readFile(*host) == bytes) {
        name = candidate;
        exists = true;
      }
    }
    if (name.empty()) return sa::fail(ERROR_FILE_EXISTS);
    const std::string destination = sa::infFolderPath(name);
    const auto needed = static_cast<DWORD>(destination.size() + 1);
    if (requiredSize) *requiredSize = needed;
    if (destinationInfFileName && destinationSize < needed) return sa::fail(ERROR_INSUFFICIENT_BUFFER);
    if (!exists) {
      const auto host = qv::platform::ansi::hostPath(destination.c_str());
      std::ofstream out(*host, std::ios::binary | std::ios::trunc);
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      if (!out.flush()) return sa::fail(ERROR_WRITE_FAULT);
    }
    if (destinationInfFileName) {
      std::memcpy(destinationInfFileName, destination.c_str(), needed);
      if (component) *component = destinationInfFileName + (destination.size() - name.size());
    }
    if (exists && (copyStyle & SP_COPY_NOOVERWRITE)) return sa::fail(ERROR_FILE_EXISTS);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return sa::fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
