// Setup utilities: texts, numbers, files, drives.
#include "engine/setup_utils.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/profile.h"
#include "engine/registry_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "engine/setup_globals.h"
#include "engine/wizard_windows.h"
#include "platform/dialogs.h"
#include "platform/format_message.h"
#include "platform/handles.h"
#include "platform/heap.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

std::string parentOf(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool isBareDrive(const std::string& path) { return path.size() <= 2 && (path.size() < 2 || path[1] == ':'); }

}  // namespace

DWORD StringToNumber(const char* input) { return StringToDword(input); }

bool BytesToHex(const BYTE* bytes, DWORD count, char* out, size_t outSize) {
  if (!bytes || !out || count == 0) return false;
  const size_t used = text::boundedLength(out, outSize);
  if (used >= outSize || outSize - used <= size_t{count} * 2) return false;
  char* p = out + used;
  for (DWORD i = 0; i < count; ++i, p += 2) std::snprintf(p, 3, "%02X", bytes[i]);
  return true;
}

bool GetToken(const char* input, const char* delimiters, int n, char* buffer, int size) {
  if (!input || !*input || !delimiters || !*delimiters || !buffer || n < 0 || size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(size));
  const std::string_view s(input);
  const std::string_view delims(delimiters);
  size_t i = 0;
  int index = 0;
  while (true) {
    i = s.find_first_not_of(delims, i);
    if (i == std::string_view::npos) return false;
    size_t end = s.find_first_of(delims, i);
    if (end == std::string_view::npos) end = s.size();
    if (index++ == n) {
      text::copyTruncated(buffer, static_cast<size_t>(size), s.substr(i, end - i));
      return true;
    }
    i = end;
  }
}

bool IsInTokenList(const char* list, const char* value, const char* delimiters) {
  if (!list || !value || !delimiters) return false;
  const std::string_view s(list);
  size_t i = 0;
  while (i <= s.size()) {
    size_t end = s.find_first_of(delimiters, i);
    if (end == std::string_view::npos) end = s.size();
    if (text::equalsIgnoreCase(text::trimBlanks(s.substr(i, end - i)), value)) return true;
    i = end + 1;
  }
  return false;
}

bool IsWindowsMe() {
  char version[kRegistryValueBytes] = {};
  if (CRegistry::GetValue("Software\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", version, HKEY_LOCAL_MACHINE,
                          sizeof version) != ERROR_SUCCESS)
    return false;
  return std::strstr(version, "4.90.") != nullptr;
}

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}

int GetDriveKind(const char* path) {
  char program[MAX_PATH] = {};
  if (!path) {
    if (!GetModuleFileNameA(nullptr, program, sizeof program)) return 0;
    path = program;
  }
  const std::string_view p(path);
  const size_t slash = p.find('\\');
  if (slash == std::string_view::npos) return 0;
  const std::string root(p.substr(0, slash + 1));
  switch (GetDriveTypeA(root.c_str())) {
    case DRIVE_REMOVABLE: return 1;
    case DRIVE_FIXED: return 2;
    case DRIVE_CDROM: return 3;
    case DRIVE_RAMDISK: return 4;
    case DRIVE_REMOTE: return 5;
    default: return 0;
  }
}

bool DeleteFileAndEmptyParents(const char* path, bool keepParents) {
  if (!path || !DeleteFileA(path)) return false;
  if (keepParents) return true;
  for (std::string dir = parentOf(path); !isBareDrive(dir); dir = parentOf(dir))
    if (!RemoveDirectoryA(dir.c_str())) break;
  return true;
}

bool RemoveDirectoryAndEmptyParents(const char* path) {
  if (!path || !*path) return false;
  std::string dir(path);
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  for (; !isBareDrive(dir); dir = parentOf(dir))
    if (!RemoveDirectoryA(dir.c_str())) break;
  return true;
}

bool GetSystemErrorText(DWORD code, char* buffer, size_t size) {
  if (!buffer || size == 0) return true;
  buffer[0] = '\0';
  char* textBlock = nullptr;
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                     nullptr, code, 0, reinterpret_cast<LPSTR>(&textBlock), 0, nullptr)) {
    text::copyTruncated(buffer, size, textBlock);
    LocalFree(textBlock);
  }
  return true;
}

void ShowSystemError(DWORD code, const char* caption) {
  char message[kSystemErrorTextBytes] = {};
  GetSystemErrorText(code, message, sizeof message);
  // A code the system has no text for is still a failure the user should see.
  if (!*message) std::snprintf(message, sizeof message, "Error %u", static_cast<unsigned>(code));
  SetupMessageBox(GetMainWindow(), message, caption ? caption : "", MB_ICONWARNING);
}
