// The system's folders as the setup program names them.
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/system_info.h"

namespace {

constexpr DWORD kPathChars = 260;

std::string withoutTrailingBackslash(std::string s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

bool isTerminalServer() {
  OSVERSIONINFOEXA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&v))) return false;
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.wProductType != VER_NT_WORKSTATION &&
         (v.wSuiteMask & VER_SUITE_TERMINAL) != 0;
}

}  // namespace

CSystemInfo::CSystemInfo() {
  char buffer[kPathChars + 1] = {};
  if (GetSystemDirectoryA(buffer, kPathChars) < kPathChars) systemDir_ = buffer;
  if (isTerminalServer()) {
    // A terminal server gives each user a Windows folder of their own; the
    // system's is the one setup needs.
    char root[4096] = {};
    if (CRegistry::GetValue("Software\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", root,
                            HKEY_LOCAL_MACHINE, sizeof root) == 0)
      windowsDir_ = root;
    else
      windowsDir_ = systemDir_.substr(0, systemDir_.rfind('\\') == std::string::npos ? 0 : systemDir_.rfind('\\'));
  } else {
    buffer[0] = '\0';
    if (GetWindowsDirectoryA(buffer, kPathChars) < kPathChars) windowsDir_ = buffer;
  }
  windowsDir_ = withoutTrailingBackslash(windowsDir_);
  infDir_ = windowsDir_ + "\\Inf";
  buffer[0] = '\0';
  if (GetTempPathA(kPathChars, buffer) < kPathChars) tempDir_ = withoutTrailingBackslash(buffer);
  char programFiles[4096] = {};
  if (CRegistry::GetValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", programFiles,
                          HKEY_LOCAL_MACHINE, sizeof programFiles) == 0)
    programFilesDir_ = programFiles;
  // Without the system's word for it, the system drive's: a bare
  // "\\<name>" would land on whatever drive the program runs from.
  if (programFilesDir_.empty() && windowsDir_.size() >= 2 && windowsDir_[1] == ':')
    programFilesDir_ = windowsDir_.substr(0, 2) + "\\Program Files";
  wow64_ = IsWow64();
}
