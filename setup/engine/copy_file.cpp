// File copy and delete with install history; the copy list.
#include "engine/copy_file.h"

#include <string>

#include "engine/api_function.h"
#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/profile.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

constexpr DWORD kMaxKeyNameChars = 259;
constexpr size_t kTempPrefixChars = 3;
constexpr int kWindows9xFamily = 10;
constexpr size_t kShortestParentChars = 4;  // "C:\A": shorter is a drive

bool isDotName(const char* name) { return std::string_view(name) == "." || std::string_view(name) == ".."; }
bool isLink(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
bool isFolder(DWORD attributes) { return attributes & FILE_ATTRIBUTE_DIRECTORY; }

std::string folderOf(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Of any length: a copy into itself makes its paths longer at every level.
std::string fullPath(const char* path) {
  const DWORD needed = GetFullPathNameA(path, 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::string full(needed, '\0');
  const DWORD n = GetFullPathNameA(path, needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return {};
  full.resize(n);
  return text::withoutTrailingBackslash(std::move(full));
}

// A tree copied into itself or one of its own folders would copy what it
// has just made, folder within folder, until paths run out of length.
bool copiesIntoItself(const char* source, const char* destination) {
  const std::string from = fullPath(source);
  const std::string to = fullPath(destination);
  if (from.empty() || to.empty() || to.size() < from.size()) return false;
  if (!text::equalsIgnoreCase(std::string_view(to).substr(0, from.size()), from)) return false;
  return to.size() == from.size() || to[from.size()] == '\\';
}

// Calls `each` for every entry of the folder but "." and "..".
template <typename Each>
void forEachEntry(const std::string& folder, Each each) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!isDotName(found.cFileName)) each(found);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

BOOL moveFile(const char* from, const char* to, DWORD flags) {
  // Bound at run time: the setup program also runs where the call is missing.
  if (GetSetupApp()) return GetAPIFunction().MoveFileEx(from, to, flags);
  return MoveFileExA(from, to, flags);
}

// A folder whose removal takes the system with it: a drive root, the
// system folder or one of the folders above it (the Windows folder).
bool isProtectedFolder(const std::string& path) {
  if (path.size() < kShortestParentChars) return true;
  char system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(system, sizeof system);
  if (n == 0 || n >= sizeof system) return false;
  const std::string w = text::toUpper(system), p = text::toUpper(path);
  return w == p || (w.size() > p.size() && w.compare(0, p.size(), p) == 0 && w[p.size()] == '\\');
}

std::string readText(const std::string& key, const char* name) {
  char buffer[kRegistryValueBytes] = {};
  if (CRegistry::GetValue(key.c_str(), name, buffer, HKEY_LOCAL_MACHINE, sizeof buffer) != ERROR_SUCCESS) return {};
  return buffer;
}

DWORD readNumber(const std::string& key, const char* name) {
  DWORD value = 0;
  if (CRegistry::GetValue(key.c_str(), name, &value, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return 0;
  return value;
}

}  // namespace

bool CCopyFile::Open(const char* keyPath) {
  if (!keyPath) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<std::string> names;
  char name[kMaxKeyNameChars + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  keyPath_ = keyPath;
  entries_.clear();
  for (const std::string& n : names) {
    const std::string entry = keyPath_ + "\\" + n;
    const std::string source = readText(entry, "Src");
    const std::string destination = readText(entry, "Dest");
    const std::string description = readText(entry, "Description");
    const bool subfolders = readNumber(entry, "CopySubDir") != 0;
    const bool record = readNumber(entry, "Delete") != 0;
    const DWORD attributes = source.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (isFolder(attributes)) {
      if (!isLink(attributes))
        addFolder(text::withoutTrailingBackslash(source), text::withoutTrailingBackslash(destination), description, subfolders,
                  record);
      continue;
    }
    entries_.push_back({source, destination, description, record});
  }
  return true;
}

void CCopyFile::addFolder(const std::string& source, const std::string& destination, const std::string& description,
                          bool subfolders, bool record) {
  forEachEntry(source, [&](const WIN32_FIND_DATAA& found) {
    if (isLink(found.dwFileAttributes)) return;
    const std::string from = source + "\\" + found.cFileName;
    const std::string to = destination + "\\" + found.cFileName;
    if (!isFolder(found.dwFileAttributes))
      entries_.push_back({from, to, description, record});
    else if (subfolders)
      addFolder(from, to, description, subfolders, record);
  });
}

bool CCopyFile::CopyAll(const char* keyPath) {
  if (!Open(keyPath)) {
    GetLog().Write("Copy file Initial fail!!");
    return false;
  }
  for (int i = 0; i < GetCount(); ++i) CopyEntry(i);
  return true;
}

const CopyListEntry* CCopyFile::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

bool CCopyFile::CopyEntry(int index) {
  const CopyListEntry* e = GetEntry(index);
  if (!e) return false;
  if (CopyOneFile(e->source.c_str(), e->destination.c_str(), e->record)) return true;
  // The run goes on without the file; the log says which one is missing.
  GetLog().WriteError(GetLastError(), "Copy file fail (%s ==> %s)", e->source.c_str(), e->destination.c_str());
  return false;
}

bool CCopyFile::DeleteEntry(int index) {
  const CopyListEntry* e = GetEntry(index);
  return e && DeleteOneFile(e->destination.c_str());
}

bool CCopyFile::RollbackHistory() { return CUtl().Uninstall(GetInstallingHistoryKey().c_str()); }

bool CopyOneFile(const char* source, const char* destination, bool record) {
  if (!source || !*source || !destination || !*destination) return false;
  if (text::equalsIgnoreCase(source, destination)) return true;
  if (!CopyFileA(source, destination, FALSE)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    if (error == ERROR_PATH_NOT_FOUND && !CreateDirectoryTree(folderOf(destination).c_str(), record)) return false;
    // Only a copy that was made is recorded: recording a destination we
    // never wrote would let the uninstall delete someone else's file.
    if (!CopyFileA(source, destination, FALSE) && !ReplaceFileInUse(source, destination)) return false;
  }
  if (record) AddHistory(destination, qv::setup::kHistoryFile);
  SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
  return true;
}

bool CopyDirectoryTree(const char* source, const char* destination, bool subfolders, bool record) {
  if (!source || !destination) return false;
  if (subfolders && copiesIntoItself(source, destination)) {
    GetLog().Write("Folder %s not copied: %s lies within it", source, destination);
    return false;
  }
  if (!CreateDirectoryTree(destination, record)) return false;
  const std::string from = text::withoutTrailingBackslash(source);
  const std::string to = text::withoutTrailingBackslash(destination);
  forEachEntry(from, [&](const WIN32_FIND_DATAA& found) {
    if (isLink(found.dwFileAttributes)) return;
    const std::string s = from + "\\" + found.cFileName;
    const std::string d = to + "\\" + found.cFileName;
    if (!isFolder(found.dwFileAttributes))
      CopyOneFile(s.c_str(), d.c_str(), record);
    else if (subfolders)
      CopyDirectoryTree(s.c_str(), d.c_str(), subfolders, record);
  });
  return true;
}

bool DeleteOneFile(const char* path) {
  if (!path) return false;
  const std::string file(text::trim(path, " \"\t"));
  if (file.empty()) return false;
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  return DeleteFileOnReboot(file.c_str());
}

bool DeleteDirectoryTree(const char* path, bool deep) {
  if (!path || !*path) return false;
  const std::string folder = text::withoutTrailingBackslash(path);
  if (isProtectedFolder(folder)) return false;
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  // A link to a folder goes as the link; its target is not ours to empty.
  if (attributes != INVALID_FILE_ATTRIBUTES && isLink(attributes)) return RemoveDirectoryA(folder.c_str()) != 0;
  if (deep) {
    forEachEntry(folder, [&](const WIN32_FIND_DATAA& found) {
      const std::string entry = folder + "\\" + found.cFileName;
      if (isLink(found.dwFileAttributes) && isFolder(found.dwFileAttributes))
        RemoveDirectoryA(entry.c_str());
      else if (!isFolder(found.dwFileAttributes))
        DeleteOneFile(entry.c_str());
      else if (!RemoveDirectoryA(entry.c_str()))
        DeleteDirectoryTree(entry.c_str(), deep);
    });
  }
  if (RemoveDirectoryA(folder.c_str()) && deep) {
    for (std::string parent = folderOf(folder); parent.size() >= kShortestParentChars; parent = folderOf(parent))
      if (!RemoveDirectoryA(parent.c_str())) break;
  }
  return true;
}

bool DeleteFileOnReboot(const char* path) {
  std::string temporary;
  if (!path || !MakeTempFileName(path, temporary)) return false;
  if (!moveFile(path, temporary.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return moveFile(temporary.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool ReplaceFileInUse(const char* source, const char* destination) {
  return ReplaceLockedFile(source, destination) || ReplaceFileByWininit(source, destination);
}

bool ReplaceLockedFile(const char* source, const char* destination) {
  std::string temporary;
  if (!source || !destination || !MakeTempFileName(destination, temporary)) return false;
  if (!moveFile(destination, temporary.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  if (CopyFileA(source, destination, FALSE)) {
    moveFile(temporary.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
  }
  moveFile(temporary.c_str(), destination, MOVEFILE_REPLACE_EXISTING);
  return false;
}

bool ReplaceFileByWininit(const char* source, const char* destination) {
  int code = 0, family = 0;
  if (!source || !destination || !GetOSVersion(&code, &family) || family != kWindows9xFamily) return false;
  std::string temporary;
  if (!MakeTempFileName(source, temporary)) return false;
  // The temporary name exists (empty) once made; the copy fills it.
  if (!CopyFileA(source, temporary.c_str(), FALSE)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  auto shortForm = [](const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer) : path;
  };
  // The destination may not exist yet: then its long form stands.
  return WritePrivateProfileStringA("rename", shortForm(destination).c_str(), shortForm(temporary).c_str(),
                                    "wininit.ini") != 0;
}

bool MakeTempFileName(const char* path, std::string& out) {
  if (!path) return false;
  const std::string p = path;
  const size_t cut = p.rfind('\\');
  const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  const std::string prefix = name.substr(0, kTempPrefixChars);
  char folder[MAX_PATH] = {};
  const DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return false;
  char temporary[MAX_PATH] = {};
  if (GetTempFileNameA(folder, prefix.c_str(), 0, temporary) == 0) return false;
  out = temporary;
  return true;
}
