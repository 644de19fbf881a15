// Private profile (INI file) reads. A file named without a directory is
// looked up in the Windows directory of the machine.
#pragma once

#include "platform/types.h"

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD outSize, LPCSTR fileName);
// The per-user profile (WIN.INI).
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);

// The UTF-16 form of GetPrivateProfileStringA: the same lookup and the same
// result (characters copied, without the terminator; size − 1 when cut, or
// size − 2 when a list of names is cut). `fileName` is a Windows path.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD outSize,
                               LPCWSTR fileName);

// Private profile (INI file) writes with the Windows rules: a key written
// again is replaced in place, a new key goes at the end of its section, a
// new section at the end of the file, a null value removes the key, a null
// key the section, and a section written with an empty list stays, empty.

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// `lines` is "key=value" strings, each NUL-terminated, ending with one more NUL.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);
// The per-user profile (WIN.INI in the Windows directory), as
// WritePrivateProfileStringA.
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
