// The user's and the system's default locales, as Windows locale ids.
#pragma once

#include "platform/types.h"

using LCID = DWORD;
using LANGID = WORD;

constexpr LCID kLocaleEnglishUs = 0x0409;

// From QV_USER_LCID and QV_SYSTEM_LCID (hexadecimal, e.g. "0807") when set
// and valid, else 0x0409; a test may set them for its process.
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

// Locale information; only LOCALE_ICOUNTRY of the default locales is kept:
// the country code the machine is set to, as text: the value "iCountry"
// (REG_SZ) of the key "Control Panel\International" under
// HKEY_LOCAL_MACHINE, "1" when not set.
using LCTYPE = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
// With chars 0 the characters needed (terminator included); else copies
// the text and its terminator and returns that count. 0 with
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS (another type or locale)
// or ERROR_INVALID_PARAMETER.
INT GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, INT chars);

// Code pages: the machine's ANSI code page (CP_ACP) is Windows-1252.
constexpr UINT CP_ACP = 0;
constexpr UINT kCodePageWestern = 1252;
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// `bytes` -1: up to and including the terminating NUL. `chars` 0: the
// characters needed, nothing written. 0 with ERROR_INSUFFICIENT_BUFFER when
// the output does not fit (nothing guaranteed written), ERROR_INVALID_FLAGS,
// or ERROR_INVALID_PARAMETER (another code page, no input, a length of 0 or
// below -1, a negative output size).
INT MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, INT bytes, LPWSTR out, INT chars);
