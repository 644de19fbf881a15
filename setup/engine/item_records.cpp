// The copy and shortcut records the items write under the Installing key,
// read back by the file copy and the shortcut command.
#include <vector>

#include "engine/item.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr int kTokenBytes = 16384;
HKEY const kRecordsRoot = HKEY_LOCAL_MACHINE;

}  // namespace

bool CItem::WriteAllCopyFileInfo() {
  for (const auto& r : items_)
    if (r->checked) WriteItemCopyFileInfo(*r);
  return true;
}

bool CItem::WriteItemCopyFileInfo(const ITEM_RECORD& record) {
  if (record.copySections.empty()) return true;
  std::vector<char> token(kTokenBytes);
  for (int n = 0; GetToken(record.copySections.c_str(), ",", n, token.data(), kTokenBytes); ++n)
    WriteCopyFileSection(token.data());
  return true;
}

bool CItem::WriteDefaultCopyFileInfo() {
  std::vector<std::string> lines;
  if (!GetCommandProfile().GetAllKey("COPY_FILE_INFO", lines)) return true;
  for (const std::string& line : lines) WriteCopyFileSection(line.c_str());
  return true;
}

bool CItem::WriteCopyFileSection(const char* section) {
  CSetupProfile& command = GetCommandProfile();
  const std::string name(text::trimBlanks(section ? section : ""));
  if (name.empty()) return true;
  std::string source = name;
  const std::string& os = GetInstallState().OSKey();
  if (!os.empty() && command.HasSection((name + "." + os).c_str())) source = name + "." + os;
  const std::string key = GetInstallingKey() + "\\CopyFiles\\" + name;
  std::string value;
  if (command.GetString(source.c_str(), "DESCRIPTION", value))
    CRegistry::SetValue(key.c_str(), "Description", value.c_str(), kRecordsRoot);
  if (command.GetString(source.c_str(), "SOURCE", value)) CRegistry::SetValue(key.c_str(), "Src", value.c_str(), kRecordsRoot);
  if (command.GetString(source.c_str(), "DESTINATION", value))
    CRegistry::SetValue(key.c_str(), "Dest", value.c_str(), kRecordsRoot);
  DWORD number = 0;
  if (command.GetDword(source.c_str(), "COPY_SUBDIR", &number))
    CRegistry::SetValue(key.c_str(), "CopySubDir", number, kRecordsRoot);
  if (!command.GetDword(source.c_str(), "DELETE", &number)) number = 1;
  CRegistry::SetValue(key.c_str(), "Delete", number, kRecordsRoot);
  return true;
}

bool CItem::WriteShortcutInfo() {
  std::vector<std::string> lines;
  shortcuts_.clear();
  if (!GetDataProfile().GetAllKey("SHORTCUT_INFO", lines)) return false;
  for (const std::string& line : lines) WriteShortcut(line.c_str());
  return true;
}

bool CItem::WriteShortcut(const char* section) {
  CSetupProfile& command = GetCommandProfile();
  std::string name;
  if (!section || !command.GetString(section, "NAME", name)) return false;
  const std::string key = GetInstallingKey() + "\\Shortcut\\" + section;
  auto textValue = [&](const char* k, std::string fallback = {}) {
    std::string v;
    return command.GetString(section, k, v) ? v : fallback;
  };
  auto numberValue = [&](const char* k, DWORD fallback) {
    DWORD v = 0;
    return command.GetDword(section, k, &v) ? v : fallback;
  };
  const std::string target = textValue("TARGET");
  const std::string bare(text::trim(target, " \t\""));
  const size_t slash = bare.rfind('\\');
  const std::string startIn = textValue("START_IN", slash == std::string::npos ? std::string() : bare.substr(0, slash));
  std::string group;
  const DWORD desktop = command.GetString(section, "GROUP", group) && text::equalsIgnoreCase(group, "DESKTOP") ? 1 : 0;
  auto put = [&](const char* n, const std::string& v) { CRegistry::SetValue(key.c_str(), n, v.c_str(), kRecordsRoot); };
  auto putNumber = [&](const char* n, DWORD v) { CRegistry::SetValue(key.c_str(), n, v, kRecordsRoot); };
  put("Name", name);
  put("Target", target);
  put("Start_in", startIn);
  put("Argument", textValue("ARGUMENT"));
  put("Icon_File", textValue("ICON_FILE"));
  put("Folder_Name", textValue("FOLDER_NAME"));
  putNumber("Icon_Index", numberValue("ICON_INDEX", 0));
  putNumber("Permission", numberValue("PERMISSION", 0));
  putNumber("Group", desktop);
  put("Icon_Description", textValue("DESCRIPTION"));
  putNumber("Delete", numberValue("DELETE", 1));
  shortcuts_.push_back(section);
  return true;
}

std::string CItem::GetShortcutName(int n) {
  if (n < 0 || n >= GetShortcutCount()) return {};
  return shortcuts_[static_cast<size_t>(n)];
}
