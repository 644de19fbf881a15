// CT_COPY_FILE and CT_DELETE_FILE: files and folders listed in a section of
// the command file, copied with or without history, or deleted.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/copy_file.h"
#include "engine/setup_profile.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr size_t kCopyPieces = 4;  // source, destination and two switches

// Pieces between commas, empty ones dropped as strtok drops them.
std::vector<std::string_view> commaPieces(std::string_view value, size_t most) {
  std::vector<std::string_view> pieces;
  while (pieces.size() < most) {
    const size_t start = value.find_first_not_of(',');
    if (start == std::string_view::npos) break;
    value.remove_prefix(start);
    const size_t comma = value.find(',');
    pieces.push_back(value.substr(0, comma));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return pieces;
}

// A switch is on unless given as a number that is 0.
bool switchOn(const std::vector<std::string_view>& pieces, size_t at) {
  if (at >= pieces.size()) return true;
  return std::strtol(std::string(pieces[at]).c_str(), nullptr, 10) != 0;
}

std::string pathPiece(const std::vector<std::string_view>& pieces, size_t at) {
  return at < pieces.size() ? std::string(text::trim(pieces[at], " \t\"")) : std::string();
}

struct Line {
  std::string key;  // trimmed of blanks and tabs, upper case
  std::string_view value;
};
Line splitLine(std::string_view line) {
  const size_t equals = line.find('=');
  Line l{text::toUpper(text::trimBlanks(line.substr(0, equals))), {}};
  if (equals != std::string_view::npos) l.value = text::trim(line.substr(equals + 1), " ");
  return l;
}

// The section's lines; false for no name or unreadable lines, and `skip`
// for a section this system or language does not take.
bool readFileSection(CCmdOperator& self, const char* section, std::vector<std::string>& lines, bool& skip) {
  skip = false;
  if (!*section) return false;
  if (!self.IsSectionSupported(section)) {
    skip = true;
    return true;
  }
  return GetCommandProfile().GetAllKey(section, lines);
}

}  // namespace

bool CCmdOperator::CopyFiles(COMMAND_STRUCT& command) {
  std::vector<std::string> lines;
  bool skip = false;
  if (!readFileSection(*this, command.szParam1, lines, skip)) return false;
  if (skip) return true;
  for (const std::string& line : lines) {
    const Line l = splitLine(line);
    const bool file = l.key == "FILE";
    if (!file && l.key != "DIRECTORY") continue;
    const std::vector<std::string_view> pieces = commaPieces(l.value, kCopyPieces);
    const std::string source = pathPiece(pieces, 0);
    const std::string destination = pathPiece(pieces, 1);
    // Single lines that fail leave the rest of the section to run.
    if (file)
      CopyOneFile(source.c_str(), destination.c_str(), switchOn(pieces, 2));
    else
      CopyDirectoryTree(source.c_str(), destination.c_str(), switchOn(pieces, 2), switchOn(pieces, 3));
  }
  return true;
}

bool CCmdOperator::DeleteFiles(COMMAND_STRUCT& command) {
  std::vector<std::string> lines;
  bool skip = false;
  if (!readFileSection(*this, command.szParam1, lines, skip)) return false;
  if (skip) return true;
  for (const std::string& line : lines) {
    const Line l = splitLine(line);
    const std::string path(l.value);
    // An empty path would name the current folder.
    if (path.empty()) continue;
    if (l.key.find("FILE") != std::string::npos)
      DeleteOneFile(path.c_str());
    else if (l.key.find("DIRECTORY") != std::string::npos)
      DeleteDirectoryTree(path.c_str(), true);
  }
  return true;
}
