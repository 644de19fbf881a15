// Profile (INI) files are edited by hand and by programs, in the ANSI code
// page or as UTF-16LE behind its mark, and written by the setup program.
// The input is the file. Into a section it has and into a new one, a key
// it has and a new one are written: each reads back as written, through
// the A and the W reader, the file keeps its encoding, and every other
// value the file had reads as before.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/profile.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr const char* kFile = "fuzz.ini";
constexpr DWORD kRoom = 1u << 16;
// Enough names to reach past the first of each kind without making one
// input cost seconds.
constexpr size_t kMaxNamesWalked = 6;
constexpr char kNewSection[] = "fuzz written";
constexpr char kNewKey[] = "fuzzkey";
// A value in ASCII and one ending in a letter of the code page's upper half.
constexpr const char* kValues[] = {"v 1", "caf\xE9"};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string> names(const char* section) {
  std::vector<char> buf(kRoom);
  const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), kRoom, kFile);
  std::vector<std::string> out;
  for (size_t at = 0; at < n && out.size() < kMaxNamesWalked;) {
    const std::string name(buf.data() + at);
    at += name.size() + 1;
    // A name cut at a NUL of the file, or empty, names nothing to write;
    // nor does a piece with blanks at its ends (a reader trims them off the
    // file's names, so such a name is never found as written).
    if (!name.empty() && !isBlank(name.front()) && !isBlank(name.back())) out.push_back(name);
  }
  return out;
}

std::optional<std::string> readA(const std::string& section, const std::string& key) {
  std::vector<char> buf(kRoom);
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", buf.data(), kRoom, kFile);
  const std::string v(buf.data(), n);
  return v == "\x01" ? std::nullopt : std::optional(v);
}

std::u16string readW(const std::string& section, const std::string& key) {
  std::vector<char16_t> buf(kRoom);
  const std::u16string s(section.begin(), section.end()), k(key.begin(), key.end());
  const DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), u"", buf.data(), kRoom, u"C:\\WINDOWS\\fuzz.ini");
  return std::u16string(buf.data(), n);
}

// The ANSI text as the code page gives it for the two values written.
std::u16string wide(std::string_view s) {
  std::u16string w;
  for (char c : s) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return w;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool hasUtf16Mark(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE'; }

// Names compare without the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string hostBytes(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  const std::string file(reinterpret_cast<const char*>(data), size);
  const bool utf16 = hasUtf16Mark(file);
  const std::string host = machine.writeFile("C:\\WINDOWS\\fuzz.ini", file);

  // What the file holds, as the A reader gives it.
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::string> sections = names(nullptr);
  for (const std::string& section : sections)
    for (const std::string& key : names(section.c_str())) keys.emplace_back(section, key);
  std::vector<std::optional<std::string>> before;
  for (const auto& [section, key] : keys) before.push_back(readA(section, key));

  std::vector<std::pair<std::string, std::string>> writes = {{kNewSection, kNewKey}};
  if (!sections.empty()) writes.emplace_back(sections.front(), kNewKey);
  if (!keys.empty()) writes.push_back(keys.back());
  for (size_t i = 0; i < writes.size(); ++i) {
    const auto& [section, key] = writes[i];
    const char* value = kValues[i % 2];
    QV_FUZZ_CHECK(WritePrivateProfileStringA(section.c_str(), key.c_str(), value, kFile));
    QV_FUZZ_CHECK(readA(section, key) == std::optional<std::string>(value));
    // The W reader is asked by ASCII names, which mean the same in both
    // code pages; the values written read the same whatever else the file
    // holds (an ANSI file that stays valid UTF-8 is read as UTF-8).
    if (isAscii(section) && isAscii(key)) QV_FUZZ_CHECK(readW(section, key) == wide(value));
  }
  const std::string after = hostBytes(host);
  QV_FUZZ_CHECK(hasUtf16Mark(after) == utf16);
  for (size_t i = 0; i < keys.size(); ++i) {
    bool written = false;
    for (const auto& w : writes)
      written = written || (sameName(w.first, keys[i].first) && sameName(w.second, keys[i].second));
    if (!written) QV_FUZZ_CHECK(readA(keys[i].first, keys[i].second) == before[i]);
  }
  return 0;
}
