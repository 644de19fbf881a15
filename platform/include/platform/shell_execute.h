// ShellExecuteExA over the machine: a program of the machine that is a host
// executable (the test stand-ins copied onto a drive) runs as a process of
// its own on the same machine; a document or an address is only "opened".
// Every launch is journalled in the machine's database, so a test reads
// what any process of the machine started.
//
// The started process gets the machine (QV_MACHINE), its own Windows path
// (QV_PROGRAM_PATH, what GetModuleFileNameA reports there) and its whole
// command line (QV_COMMAND_LINE); its arguments are the parameters split by
// the Windows rules (blanks, double quotes, backslashes before quotes).
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/process.h"
#include "platform/types.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// hInstApp codes: above 32 on success.
constexpr uintptr_t SE_ERR_FNF = 2;
constexpr uintptr_t SE_ERR_PNF = 3;
constexpr uintptr_t SE_ERR_ACCESSDENIED = 5;
constexpr uintptr_t SE_ERR_NOASSOC = 31;
constexpr uintptr_t kShellExecuteSuccess = 33;

constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// Holds pointers: callers set cbSize to sizeof, never a literal.
struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  INT nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;

// lpFile relative to lpDirectory when given, else to the current folder; a
// bare program name ("IEXPLORE.EXE") not found there is the unnamed value of
// HKLM "Software\Microsoft\Windows\CurrentVersion\App Paths\<name>" when
// that is set (quotes around it dropped).
// FALSE with ERROR_INVALID_PARAMETER (cbSize, no file), ERROR_FILE_NOT_FOUND
// or ERROR_PATH_NOT_FOUND (hInstApp SE_ERR_FNF / SE_ERR_PNF), or
// ERROR_DIRECTORY for a missing lpDirectory. With SEE_MASK_NOCLOSEPROCESS a
// started program's process handle is returned (WaitForSingleObject,
// GetExitCodeProcess, GetProcessId, CloseHandle); else hProcess is NULL.
BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info);

// The same launcher, without a process handle: returns the hInstApp code,
// 33 on success, else SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, or what a
// test switched on (platform/testing/switches.h), with the matching last error.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

namespace qv::platform::shell {

struct Launch {
  std::string verb;        // as given, empty for none
  std::string file;        // absolute Windows path, or the address as given
  std::string parameters;  // as given
  std::string directory;   // the working folder's Windows path
  int64_t processId = 0;   // 0 for a document or an address
};

// The Windows rules for splitting a command line into arguments.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace qv::platform::shell

// The shell's registry helper: deletes `subKey` of `key` with every subkey and value below it. A Windows
// error code: ERROR_FILE_NOT_FOUND when there is no such key, else the first
// failure met (what was deleted before it stays deleted).
LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey);
