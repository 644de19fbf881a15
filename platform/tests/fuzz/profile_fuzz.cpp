// Profile (INI) files are edited by hand and read by every module. The input
// is the file; every section, key and value the reader lists is read back at
// several buffer sizes, each buffer exactly that size so an overrun shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/profile.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr const char* kFile = "fuzz.ini";
constexpr DWORD kBufferSizes[] = {1, 2, 3, 8, 64};
constexpr DWORD kWholeBuffer = 1u << 16;
// Enough names to reach past the first of each kind without making one
// input cost seconds.
constexpr size_t kMaxNamesWalked = 8;

struct Read {
  DWORD length = 0;
  std::string text;  // the whole buffer up to the reported length plus its terminator(s)
};

// A single value: at most size - 1 characters and a NUL after them.
Read readValue(const char* section, const char* key, DWORD size) {
  std::vector<char> buf(size, '\x7F');
  const DWORD n = GetPrivateProfileStringA(section, key, "fallback ", buf.data(), size, kFile);
  QV_FUZZ_CHECK(n < size);
  QV_FUZZ_CHECK(buf[n] == '\0');
  return {n, std::string(buf.data(), n)};
}

// A list: names each followed by a NUL, and one more NUL; a list cut short
// reports size - 2 and still ends in two NULs.
Read readList(const char* section, DWORD size) {
  std::vector<char> buf(size, '\x7F');
  const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), size, kFile);
  QV_FUZZ_CHECK(n < size && buf[n] == '\0');
  if (size < 2) QV_FUZZ_CHECK(n == 0);
  // Either the whole list (its last name's NUL, then ours) or a cut one.
  if (n > 0) QV_FUZZ_CHECK(buf[n - 1] == '\0' || (n == size - 2 && buf[n + 1] == '\0'));
  return {n, std::string(buf.data(), n)};
}

std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size() && names.size() < kMaxNamesWalked) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Reads at every size agree with the whole read: a cut read is its prefix.
template <typename ReadFn>
std::string checkSizes(ReadFn read) {
  const Read whole = read(kWholeBuffer);
  for (DWORD size : kBufferSizes) {
    const Read cut = read(size);
    QV_FUZZ_CHECK(cut.length <= whole.length);
    QV_FUZZ_CHECK(whole.text.compare(0, cut.length, cut.text) == 0);
  }
  return whole.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  machine.writeFile("C:\\WINDOWS\\fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));

  const std::string sections = checkSizes([](DWORD n) { return readList(nullptr, n); });
  for (const std::string& section : splitList(sections)) {
    const std::string keys = checkSizes([&](DWORD n) { return readList(section.c_str(), n); });
    for (const std::string& key : splitList(keys)) {
      const std::string value =
          checkSizes([&](DWORD n) { return readValue(section.c_str(), key.c_str(), n); });
      const UINT number = GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, kFile);
      // A value with no leading digits gives the default.
      const bool hasDigits = std::any_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!hasDigits) QV_FUZZ_CHECK(number == static_cast<UINT>(-7));
    }
  }
  // A missing section gives the default, with its trailing blanks trimmed.
  constexpr std::string_view kMissing = "no such section\x01";
  std::string folded = sections;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  if (folded.find(kMissing) == std::string::npos)
    QV_FUZZ_CHECK(readValue(kMissing.data(), "k", 64).text == "fallback");
  return 0;
}
