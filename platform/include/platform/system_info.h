// What the running Windows says about itself: its version, whether a 32-bit
// process runs on 64-bit Windows, its default language and whether the user
// is an administrator. A test machine says what the test sets; the default
// is 32-bit Windows XP, service pack 2, workstation.
#pragma once

#include <string>

#include "platform/types.h"

// Milliseconds of the machine's clock (machine/clock.h), wrapping at 2^32 as
// on Windows.
DWORD GetTickCount();
// The local date and time, with the day of the week (0 Sunday).
void GetLocalTime(SYSTEMTIME* time);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;

constexpr WORD VER_SUITE_TERMINAL = 0x0010;

// No pointers: byte-exact as on Windows.
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// dwOSVersionInfoSize must be sizeof OSVERSIONINFOA or OSVERSIONINFOEXA
// (else FALSE, ERROR_INVALID_PARAMETER); the extended fields are written only
// for the extended size. A profile that refuses the extended query (as
// Windows 95 and NT 4 before service pack 4 do) fails it the same way.
BOOL GetVersionExA(LPOSVERSIONINFOA info);


// The low word of GetSystemDefaultLCID (locale_info.h).
WORD GetSystemDefaultLangID();

// TRUE when the calling user is a member of the administrators: the
// caller's own rights (security.h), unless a test said otherwise.
BOOL IsUserAnAdmin();

namespace qv::platform::system {

struct OsProfile {
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 1;
  DWORD build = 2600;
  std::string servicePack = "Service Pack 2";
  WORD servicePackMajor = 2;
  WORD suiteMask = 0;
  BYTE productType = VER_NT_WORKSTATION;
  bool extendedQuery = true;  // the extended structure is understood
  bool wow64 = false;         // a 32-bit process on 64-bit Windows
};

// The system this process reports (tests set it).
OsProfile osProfile();

}  // namespace qv::platform::system
