// Windows paths onto the machine's drive_c, matched without regard to case.
#include "machine/machine.h"

#include <filesystem>
#include <vector>

#include "platform/machine/ascii.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDriveLetter(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::vector<std::string_view> splitComponents(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && isSeparator(p[i])) ++i;
    size_t start = i;
    while (i < p.size() && !isSeparator(p[i])) ++i;
    if (i > start) parts.push_back(p.substr(start, i - start));
  }
  return parts;
}

// The entry of dir that names `wanted` without regard to case: the exact
// spelling when it exists, else the first match in name order, else nothing.
std::optional<std::string> findEntry(const fs::path& dir, std::string_view wanted) {
  std::error_code ec;
  if (fs::exists(dir / std::string(wanted), ec)) return std::string(wanted);
  std::optional<std::string> best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (ascii::equalsIgnoreCase(name, wanted) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

}  // namespace

std::optional<std::string> toHostPath(std::string_view windowsPath) {
  if (!hasDriveLetter(windowsPath)) return std::string(windowsPath);
  // Drives beyond C: exist once a test or a person made their folder
  // (drives.h); a letter without one names nothing.
  const char drive = ascii::lower(windowsPath[0]);
  const fs::path driveRoot = fs::path(machineRoot()) / (std::string("drive_") + drive);
  std::error_code driveError;
  if (drive != 'c' && !fs::is_directory(driveRoot, driveError)) return std::nullopt;

  // Resolve "." and ".." by name first: a ".." that would leave C: is refused
  // before anything on disk is looked at.
  std::vector<std::string_view> names;
  for (std::string_view part : splitComponents(windowsPath.substr(2))) {
    if (part == ".") continue;
    if (part == "..") {
      if (names.empty()) return std::nullopt;
      names.pop_back();
      continue;
    }
    names.push_back(part);
  }

  fs::path host = driveRoot;
  bool parentExists = true;
  for (std::string_view name : names) {
    std::optional<std::string> found;
    if (parentExists) found = findEntry(host, name);
    parentExists = found.has_value();
    host /= found ? *found : std::string(name);
  }
  return host.string();
}

}  // namespace qv::platform
