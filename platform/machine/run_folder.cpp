// File names in the machine's run/ folder.
#include "machine/run_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "machine/machine.h"
#include "platform/machine/wide.h"

namespace qv::platform::run {
namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

bool isPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

std::optional<std::string> folder() {
  std::string dir = machineRoot() + "/run";
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return std::nullopt;
  return dir;
}

std::string path(const std::string& folder, std::string_view prefix, std::u16string_view name,
                 std::string_view suffix, size_t maxBytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unpaired surrogates cannot be UTF-8; their code units are escaped as they are.
  std::string bytes = utf16ToUtf8(name).value_or(std::string());
  if (bytes.empty() && !name.empty())
    for (char16_t c : name) bytes += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  std::string escaped;
  for (unsigned char c : bytes) {
    // A leading dot is escaped, so that no name ("." or ".." among them)
    // stands for the folder or its parent; an empty one is "%", which no
    // escaped name is.
    if (isPlain(c) && !(c == '.' && escaped.empty())) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  if (escaped.empty()) escaped = "%";
  std::string out = folder + "/" + std::string(prefix) + escaped + std::string(suffix);
  if (out.size() <= maxBytes && escaped.size() <= 200) return out;
  uint64_t h = kFnvOffset;
  for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
  std::string hex;
  for (int i = 60; i >= 0; i -= 4) hex.push_back(kHex[(h >> i) & 0xF]);
  return folder + "/" + std::string(prefix) + "#" + hex + std::string(suffix);
}

}  // namespace qv::platform::run
