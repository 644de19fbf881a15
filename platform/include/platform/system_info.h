// What the running Windows says about itself: its version (and whether it is
// a given one), whether a 32-bit process runs on 64-bit Windows, its default
// language and whether the user is an administrator. A test machine says what
// the test sets; the default is 32-bit Windows XP, service pack 2, workstation.
#pragma once

#include <cstdint>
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

// Asking whether the running Windows is a given version, answered from the
// same profile as GetVersionExA.
using ULONGLONG = uint64_t;

// No pointers: byte-exact as on Windows.
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

// What to compare (type mask bits).
constexpr DWORD VER_MINORVERSION = 0x01;
constexpr DWORD VER_MAJORVERSION = 0x02;
constexpr DWORD VER_BUILDNUMBER = 0x04;
constexpr DWORD VER_PLATFORMID = 0x08;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
constexpr DWORD VER_SUITENAME = 0x40;
constexpr DWORD VER_PRODUCT_TYPE = 0x80;

// How to compare (condition of each type in the condition mask).
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;
constexpr BYTE VER_AND = 6;  // suite mask: every suite given is present
constexpr BYTE VER_OR = 7;   // suite mask: one of them is

constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;

// Records `condition` for `typeMask`'s single bit (3 bits per type).
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

// TRUE when the running Windows meets every condition asked; FALSE with
// ERROR_OLD_WIN_VERSION when it does not, ERROR_INVALID_PARAMETER for a
// NULL record, a wrong dwOSVersionInfoSize, no type asked or a type without
// a condition. Major, minor and service-pack major compare as one version
// (the major's condition rules) when asked together, as on Windows.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);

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
