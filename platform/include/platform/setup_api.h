// SetupAPI's removal of an installed third-party INF, reached through the
// built-in "Setupapi.dll" (system_modules.h). The INF files of the machine
// live in C:\WINDOWS\inf; every call is journalled for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

constexpr DWORD SUOI_FORCEDELETE = 0x1;

// `infFileName` is a bare file name ("oem3.inf"). Deletes it and its
// precompiled twin (".pnf") from C:\WINDOWS\inf. FALSE with
// ERROR_INVALID_PARAMETER for an empty name or one with a folder,
// ERROR_FILE_NOT_FOUND when no such INF is installed.
BOOL SetupUninstallOEMInfA(LPCSTR infFileName, DWORD flags, LPVOID reserved);

// CMP_WaitNoPendingInstallEvents of the configuration manager (SetupAPI):
// WAIT_OBJECT_0 when no device install is pending, WAIT_TIMEOUT when one is
// still pending after `milliseconds`. Here the answers come from a script
// the machine keeps for every process (setPendingInstallWaits in
// platform/testing/switches.h); the clock moves on by the timeout of each
// WAIT_TIMEOUT answer instead of sleeping.
DWORD CMP_WaitNoPendingInstallEvents(DWORD milliseconds);
