// CT_ADDREG and CT_DELREG: registry values and keys described by a section
// of the command file.
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_profile.h"
#include "engine/setup_utils.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

struct SectionLine {
  std::string_view key;
  std::string_view value;
};

// "key = value": the key trimmed of blanks and tabs, the value everything
// after the first '=' (untrimmed); a line without '=' is a key alone.
SectionLine splitLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {text::trimBlanks(line), {}};
  return {text::trimBlanks(line.substr(0, equals)), line.substr(equals + 1)};
}

// The first piece as strtok finds it (leading and repeated commas skipped),
// and the text after the comma that ends it; found false when none is left.
struct Piece {
  std::string_view piece;
  std::string_view rest;
  bool found = false;
};
Piece nextPiece(std::string_view text) {
  const size_t start = text.find_first_not_of(',');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return {text, {}, true};
  return {text.substr(0, comma), text.substr(comma + 1), true};
}

// type, name, data: the data is all that follows the name's comma.
struct RegistryValueLine {
  std::string type;
  std::string name;
  std::string data;
  int pieces = 0;
};
RegistryValueLine splitValueLine(std::string_view value) {
  RegistryValueLine out;
  Piece type = nextPiece(value);
  if (!type.found) return out;
  out.type = text::trimBlanks(type.piece);
  out.pieces = 1;
  Piece name = nextPiece(type.rest);
  if (!name.found) return out;
  out.name = text::trimBlanks(name.piece);
  out.pieces = 2;
  out.data = text::trimBlanks(name.rest);
  return out;
}

HKEY rootFor(CSetupProfile& commands, const char* section) {
  std::string root;
  if (commands.GetString(section, "ROOTKEY", root) && text::toUpper(root).find("HKCU") != std::string::npos)
    return HKEY_CURRENT_USER;
  return HKEY_LOCAL_MACHINE;
}

// Deleting "Software\Maker\Uninstall\" (a name that resolved empty) or a
// first-level key would take every sibling with it.
bool isDeletableKeyPath(std::string_view path) {
  int parts = 0;
  while (true) {
    const size_t slash = path.find('\\');
    if (text::trimBlanks(path.substr(0, slash)).empty()) return false;
    ++parts;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts >= 2;
}

struct RegistryMessages {
  const char* section;
  const char* keyName;
  const char* lines;
};
constexpr RegistryMessages kAddMessages = {"Get Add registry section error!", "Get Add registry Key Name error!",
                                           "Get value fail!"};
constexpr RegistryMessages kDeleteMessages = {"Get Delete registry section error!",
                                              "Get Delete registry Key Name error!", "Delete value fail!"};

// Steps shared by both commands; false (logged) for a bad section, and
// `skip` for a section filtered out for this system.
struct RegistrySection {
  HKEY root = HKEY_LOCAL_MACHINE;
  std::string keyName;
  std::vector<std::string> lines;
  bool skip = false;
};
bool readRegistrySection(CCmdOperator& self, const char* section, const RegistryMessages& messages,
                         RegistrySection& out) {
  if (!*section) {
    GetLog().Write("%s", messages.section);
    return false;
  }
  if (!self.IsSectionSupported(section)) {
    out.skip = true;
    return true;
  }
  CSetupProfile& commands = GetCommandProfile();
  out.root = rootFor(commands, section);
  if (!commands.GetString(section, "KEYNAME", out.keyName) || out.keyName.empty()) {
    GetLog().Write("%s", messages.keyName);
    return false;
  }
  if (!commands.GetAllKey(section, out.lines)) {
    GetLog().Write("%s", messages.lines);
    return false;
  }
  return true;
}

}  // namespace

bool CCmdOperator::AddReg(COMMAND_STRUCT& command) {
  RegistrySection s;
  if (!readRegistrySection(*this, command.szParam1, kAddMessages, s)) return false;
  if (s.skip) return true;
  for (const std::string& line : s.lines) {
    const SectionLine l = splitLine(line);
    if (!text::equalsIgnoreCase(l.key, "VALUE")) continue;
    const RegistryValueLine v = splitValueLine(l.value);
    if (v.name.empty()) continue;
    // Write failures leave the rest of the section to run.
    if (text::equalsIgnoreCase(v.type, "REG_DWORD"))
      CRegistry::SetValue(s.keyName.c_str(), v.name.c_str(), StringToNumber(v.data.c_str()), s.root);
    else
      CRegistry::SetValue(s.keyName.c_str(), v.name.c_str(), v.data.c_str(), s.root);
  }
  return true;
}

bool CCmdOperator::DelReg(COMMAND_STRUCT& command) {
  RegistrySection s;
  if (!readRegistrySection(*this, command.szParam1, kDeleteMessages, s)) return false;
  if (s.skip) return true;
  for (const std::string& line : s.lines) {
    const SectionLine l = splitLine(line);
    if (!text::equalsIgnoreCase(l.key, "VALUE")) continue;
    const RegistryValueLine v = splitValueLine(l.value);
    const std::string& name = v.pieces >= 2 ? v.name : v.type;
    if (!name.empty()) CRegistry::DeleteValue(s.keyName.c_str(), name.c_str(), s.root);
  }
  DWORD deleteKey = 0;
  if (GetCommandProfile().GetDword(command.szParam1, "DELETE_KEY", &deleteKey) && deleteKey != 0) {
    if (!isDeletableKeyPath(s.keyName)) {
      GetLog().Write("Delete Key (%s) refused: an empty or first-level key name", s.keyName.c_str());
      return true;
    }
    CRegistry::DeleteKey(s.keyName.c_str(), false, s.root);
    GetLog().Write("Delete Key (%s) ", s.keyName.c_str());
  }
  return true;
}
