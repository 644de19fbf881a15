// Asking whether the running Windows is a given version. It answers from
// the same profile as GetVersionExA (system_info.h), which tests set.
#pragma once

#include "platform/system_info.h"
#include "platform/types.h"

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
