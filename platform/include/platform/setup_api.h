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

// INF files as the setup program reads them: opened by path, their
// [Version] section queried, and third-party INFs copied into the INF folder.
using HINF = void*;
inline HINF const INVALID_HANDLE_VALUE_HINF = reinterpret_cast<HINF>(static_cast<intptr_t>(-1));

constexpr DWORD INF_STYLE_NONE = 0x0;
constexpr DWORD INF_STYLE_OLDNT = 0x1;
constexpr DWORD INF_STYLE_WIN4 = 0x2;
constexpr DWORD INFINFO_INF_SPEC_IS_HINF = 1;
constexpr DWORD SPOST_NONE = 0;
constexpr DWORD SPOST_PATH = 1;
constexpr DWORD SP_COPY_NOOVERWRITE = 0x00000008;
constexpr DWORD ERROR_CLASS_MISMATCH = 0xE0000203;
constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100;

// What SetupGetInfInformationA hands out; VersionData is the platform's own
// layout, read only through SetupQueryInfVersionInformationA.
struct SP_INF_INFORMATION {
  DWORD InfStyle;
  DWORD InfCount;
  BYTE VersionData[1];
};
using PSP_INF_INFORMATION = SP_INF_INFORMATION*;

// Opens an INF ("C:\...\x.inf"). A WIN4 INF has a [Version] section with a
// Signature of "$Windows NT$" or "$Chicago$"; `infClass` (when given) must
// equal its Class in any case (ERROR_CLASS_MISMATCH), `style` must take the
// file's style (ERROR_WRONG_INF_STYLE); a missing file gives
// ERROR_FILE_NOT_FOUND. INVALID_HANDLE_VALUE_HINF on failure; `errorLine`
// (when given) is set to 0.
HINF SetupOpenInfFileA(LPCSTR fileName, LPCSTR infClass, DWORD style, UINT* errorLine);
void SetupCloseInfFile(HINF inf);
// With INFINFO_INF_SPEC_IS_HINF only (else ERROR_INVALID_PARAMETER); the
// two-call pattern, *requiredSize in bytes.
BOOL SetupGetInfInformationA(const void* infSpec, DWORD searchControl, PSP_INF_INFORMATION returnBuffer,
                             DWORD returnBufferSize, LPDWORD requiredSize);
// The [Version] value `key` of INF number `infIndex` (0 only).
// ERROR_INVALID_DATA for a key the INF lacks,
// ERROR_INSUFFICIENT_BUFFER with *requiredSize (characters with the
// terminator) for too small a buffer.
BOOL SetupQueryInfVersionInformationA(PSP_INF_INFORMATION infInformation, UINT infIndex, LPCSTR key,
                                      LPSTR returnBuffer, DWORD returnBufferSize, LPDWORD requiredSize);
// Copies an INF into C:\WINDOWS\inf as "oem<N>.inf"
// (the lowest N free; the INF alone); `mediaType` SPOST_NONE or SPOST_PATH. When
// an INF of the same bytes is there already, it is not copied again: with
// SP_COPY_NOOVERWRITE FALSE with ERROR_FILE_EXISTS, else TRUE; either way
// the out buffer names that INF. The out buffer takes the full Windows path;
// `component` (when given) points at its file name in it.
BOOL SetupCopyOEMInfA(LPCSTR sourceInfFileName, LPCSTR mediaLocation, DWORD mediaType, DWORD copyStyle,
                      LPSTR destinationInfFileName, DWORD destinationSize, LPDWORD requiredSize,
                      LPSTR* component);
