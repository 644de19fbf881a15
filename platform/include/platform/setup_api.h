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
