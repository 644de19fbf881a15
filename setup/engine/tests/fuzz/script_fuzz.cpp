// Script files come from the setup medium. The input is a main file and,
// after its first NUL byte, a second file whose "STRINGS" override; every
// section and key the reader lists is read back through the typed getters
// at several buffer sizes, each buffer exactly that size so an overrun
// shows, and the same file is loaded as a registry text file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profile.h"
#include "engine/registry_utils.h"
#include "fuzz_check.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr const char* kMain = "C:\\fuzz\\main.dat";
constexpr const char* kSecond = "C:\\fuzz\\second.dat";
constexpr DWORD kSizes[] = {1, 2, 8, 64, 4096};
// Enough to reach past the first entries without making one input cost seconds.
constexpr size_t kMaxWalked = 8;

std::vector<std::string> split(const std::vector<char>& list) {
  std::vector<std::string> out;
  for (const char* p = list.data(); *p && out.size() < kMaxWalked; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

void readKey(CProfile& profile, const std::string& section, const std::string& key) {
  for (DWORD size : kSizes) {
    std::vector<char> buffer(size, '\x7F');
    const DWORD r = profile.GetString(section.c_str(), key.c_str(), buffer.data(), size, size % 2 == 0);
    if (r == 0) QV_FUZZ_CHECK(std::memchr(buffer.data(), '\0', size) != nullptr);
  }
  DWORD number = 0;
  profile.GetDword(section.c_str(), key.c_str(), &number);
  CtlRect rect{};
  profile.GetControl(section.c_str(), key.c_str(), &rect);
  DWORD colour = 0;
  profile.GetControl(section.c_str(), key.c_str(), &colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  machine.writeFile(kMain, input.substr(0, cut));
  machine.writeFile(kSecond, cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));

  CProfile profile(kMain, kSecond);
  QV_FUZZ_CHECK(profile.mainLoaded());
  std::vector<char> names(kProfileWorkBytes);
  if (profile.GetSectionName(names.data(), static_cast<DWORD>(names.size()), true) == 0) {
    for (const std::string& section : split(names)) {
      std::vector<char> lines(kProfileWorkBytes);
      for (bool escapes : {false, true}) {
        if (profile.GetAllKey(section.c_str(), lines.data(), static_cast<DWORD>(lines.size()), false, escapes) != 0)
          continue;
        QV_FUZZ_CHECK(lines[lines.size() - 1] == '\0');
      }
      const SECTION_LIST* s = profile.mainList().FindSection(section.c_str());
      for (int i = 0; i < static_cast<int>(kMaxWalked); ++i) {
        const LINE_LIST* line = profile.mainList().FindKey(s, i);
        if (!line) break;
        QV_FUZZ_CHECK(std::memchr(line->key, '\0', sizeof line->key) && std::memchr(line->value, '\0', sizeof line->value));
        if (line->key[0]) readKey(profile, section, line->key);
      }
    }
  }
  CRegistry::LoadFromFile(kMain);
  return 0;
}
