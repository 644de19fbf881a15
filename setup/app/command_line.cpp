// The setup program's command line switches.
#include "command_line.h"

#include <vector>

#include "engine/setup_utils.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '-'; }

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && isSeparator(c)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kChars = " \t\"";
  while (!s.empty() && kChars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && kChars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

}  // namespace

SetupCommandLine ParseSetupCommandLine(std::string_view arguments) {
  SetupCommandLine result;
  if (arguments.size() > kCommandLineBytes - 1) arguments = arguments.substr(0, kCommandLineBytes - 1);
  // The buffer ends at the first NUL, as the copied text would.
  arguments = arguments.substr(0, arguments.find('\0'));
  for (std::string_view token : tokens(arguments)) {
    const std::string_view value = token.substr(1);
    switch (token.front()) {
      case 'A':
      case 'a':
        result.destination = std::string(trimmed(value));
        break;
      case 'D':
      case 'd':
        result.mode = kModeDeleteAll;
        break;
      case 'L':
      case 'l':
        result.language = static_cast<WORD>(StringToNumber(std::string(trimmed(value)).c_str()));
        break;
      case 'R':
      case 'r':
        result.mode = kModeReinstall;
        break;
      case 'S':
      case 's':
        result.silent = true;
        break;
      case 'U':
      case 'u':
        result.mode = kModeUninstall;
        break;
      default:
        break;
    }
  }
  return result;
}

std::string_view ArgumentsAfterProgram(std::string_view line) {
  size_t end = 0;
  if (!line.empty() && line.front() == '"') {
    end = line.find('"', 1);
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(" \t");
    if (end == std::string_view::npos) end = line.size();
  }
  line.remove_prefix(end);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}
