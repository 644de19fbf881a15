// What the setup program asks of the running system: its version code, WOW64,
// the administrator test, drivers and ports of the spooler,
// services and the wait for pending device installs. No state is kept.
#pragma once

#include "platform/types.h"

// Version code and family (2 Win32s; 3, 4, 6, 7, 9, 10 and family 10 for
// Windows 9x; 11, 12 and family 15 for NT 3 and 4; 13, 14, 16, 18 and family
// 17 for NT 5 and later; 5.2 on a 64-bit workstation counts as 14). False
// when the version cannot be read; the outputs stay as they were.
bool GetOSVersion(int* code, int* family);
// A 32-bit process on 64-bit Windows ("IsWow64Process" of Kernel32, bound by
// name: false where it is missing).
bool IsWow64();
bool IsAdmin();
// Without checkPrinters: a driver of that name is installed; with it: a
// local printer uses it. Names compare without regard to case.
bool IsDriverInstalled(const char* name, bool checkPrinters);
bool PortExists(const char* name);
// Windows error codes; 1052 when the service does not reach the state
// within its wait hint, measured from its last checkpoint.
DWORD StartServiceWait(const char* name, DWORD* state);
DWORD StopServiceWait(const char* name, DWORD* state);
DWORD QueryServiceState(const char* name, DWORD* state);
// The system's setup source folder ("SourcePath" of the Windows setup key
// under HKLM, with SYSTEM32 as SYSWOW64 under 64-bit Windows). The system's own value is kept as "SourcePath_ORG" the
// first time only, so repeated calls (one per printer) never lose it.
// Windows error codes; 87 for an empty path.
DWORD SetSetupSourcePath(const char* path);
// Puts "SourcePath_ORG" back as "SourcePath" and deletes it.
DWORD RestoreSetupSourcePath();
// Waits in one-second calls while device installs are pending, at most 300
// calls (five minutes); keeping the new-hardware wizard in front after each
// when asked. False when nothing was pending or the function is missing.
bool WaitPnPInstallEvents(bool keepInFront);
