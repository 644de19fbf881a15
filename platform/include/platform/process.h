// CreateProcessW over the machine. A module starts two programs:
// "rundll32", whose stand-in, hosts/rundll32, is run by the absolute path it
// was built at, and the web browser that HKEY_CLASSES_ROOT registers (the
// program of the open command of the class ".htm" names), run from its
// path on the machine with the rest of the command line split into its
// arguments by the Windows rules. No other name is looked up anywhere and
// no shell is involved. Every start is journalled in the machine's database
// with its command line, creation flags, show command, program and
// arguments, so a test reads what any process of the machine started.
//
// The child keeps the environment (the dialog script among it) and gets the
// machine (QV_MACHINE), its whole command line as UTF-8 (QV_COMMAND_LINE)
// and the show command (QV_SHOW_COMMAND).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"

constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
// The child leads a process group of its own.
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

// Holds pointers: callers set cb to sizeof, never a literal.
struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// The program is the first word of `commandLine` (or `applicationName` when
// given): "rundll32" or "rundll32.exe" in any case, or the registered
// browser's program (compared without regard to case); anything else gives
// FALSE with ERROR_FILE_NOT_FOUND, a browser path off the machine
// ERROR_PATH_NOT_FOUND. ERROR_INVALID_PARAMETER without a command
// line, a startup record of the wrong size or a process record; a line that
// is not whole UTF-16 gives ERROR_NO_UNICODE_TRANSLATION. The process handle
// (WaitForSingleObject, GetExitCodeProcess) and a thread handle that is the
// same object are returned; close both. Attributes, inherited handles, the
// environment and the folder are not taken: the child starts in the
// caller's folder with its environment.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation);

constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// The identifier of the calling process, as other processes of the machine
// (and the host's own tools) see it.
DWORD GetCurrentProcessId();
// The pseudo handle that stands for the calling process.
HANDLE GetCurrentProcess();
// Of a process this one started: STILL_ACTIVE while it runs, then its exit status.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// The host process id, 0 with ERROR_INVALID_HANDLE.
DWORD GetProcessId(HANDLE process);
// TRUE with *wow64 set from the machine's version profile (system_info.h)
// for the current process; FALSE, ERROR_INVALID_HANDLE for another handle,
// ERROR_INVALID_PARAMETER without an out pointer.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

namespace qv::platform::process {

struct Started {
  std::u16string commandLine;
  DWORD creationFlags = 0;
  WORD showCommand = 0;  // SW_SHOWNORMAL unless STARTF_USESHOWWINDOW asked for another
  int64_t processId = 0;
  std::string program;                 // the host program run (UTF-8)
  std::vector<std::string> arguments;  // what followed it in its argument list
};

// Every process the machine started through CreateProcessW, in order.
std::vector<Started> started();
// For a child of this process: waits on the clock until it ended; its exit
// status, or nothing when it is not this process's child or still runs.
std::optional<DWORD> waitForChild(int64_t processId, DWORD milliseconds);

}  // namespace qv::platform::process
