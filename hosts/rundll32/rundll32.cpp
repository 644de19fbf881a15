// rundll32: runs an exported entry of a driver library, as the plug-ins'
// command lines ask.
//
//   rundll32 <library>.dll,<entry> [rest of the line]
//
// The line comes whole from QV_COMMAND_LINE (CreateProcessW puts it there),
// else from the arguments joined by blanks. The library is a bare name of
// the driver directory (a name with a folder in it is refused, so a line
// cannot point at a file elsewhere); the entry is called as
// entry(no window, the library's handle, the rest of the line as ANSI
// (UTF-8) text, the show command of QV_SHOW_COMMAND, default 1). Exit
// status 0 once the entry returned, 1 when it could not be called.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/modules.h"
#include "platform/types.h"

namespace {

using Entry = void (*)(HWND, HINSTANCE, LPSTR, INT);
constexpr int kShowNormal = 1;

struct Call {
  std::string library;
  std::string entry;
  std::string rest;
};

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Skips the program's own word (quoted or not).
std::string_view afterProgram(std::string_view line) {
  line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
  size_t end = 0;
  if (!line.empty() && line[0] == '"') {
    end = line.find('"', 1);
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    end = std::min(line.size(), line.find_first_of(" \t"));
  }
  return line.substr(end);
}

bool parse(std::string_view line, Call* call, std::string* why) {
  std::string_view rest = afterProgram(line);
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos) {
    *why = "no '<library>,<entry>' in the command line";
    return false;
  }
  const std::string_view library = trimmed(rest.substr(0, comma));
  if (library.empty() || library.find_first_of("\\/:") != std::string_view::npos) {
    *why = "the library '" + std::string(library) + "' is not a name of the driver directory";
    return false;
  }
  rest = rest.substr(comma + 1);
  rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(" \t")));
  const size_t entryEnd = std::min(rest.size(), rest.find_first_of(" \t"));
  if (entryEnd == 0) {
    *why = "no entry after the library name";
    return false;
  }
  call->library = library;
  call->entry = rest.substr(0, entryEnd);
  rest = rest.substr(entryEnd);
  call->rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(" \t")));
  return true;
}

std::string commandLine(int argc, char** argv) {
  if (const char* whole = std::getenv("QV_COMMAND_LINE"); whole && *whole) return whole;
  std::string line = "rundll32";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return line;
}

int showCommand() {
  const char* text = std::getenv("QV_SHOW_COMMAND");
  if (!text || !*text) return kShowNormal;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= 0 && value <= 0xFFFF ? static_cast<int>(value) : kShowNormal;
}

}  // namespace

int main(int argc, char** argv) {
  Call call;
  std::string why;
  if (!parse(commandLine(argc, argv), &call, &why)) {
    std::fprintf(stderr, "rundll32: %s\n", why.c_str());
    return 1;
  }
  HMODULE module = LoadLibraryA(call.library.c_str());
  if (!module) {
    std::fprintf(stderr, "rundll32: cannot load %s\n", call.library.c_str());
    return 1;
  }
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, call.entry.c_str())));
  if (!entry) {
    std::fprintf(stderr, "rundll32: %s has no entry %s\n", call.library.c_str(), call.entry.c_str());
    FreeLibrary(module);
    return 1;
  }
  entry(nullptr, module, call.rest.data(), showCommand());
  FreeLibrary(module);
  return 0;
}
