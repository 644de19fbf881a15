// Private profile (INI file) reads. A file named without a directory is
// looked up in the Windows directory of the machine.
#pragma once

#include "platform/types.h"

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD outSize, LPCSTR fileName);
// The per-user profile (WIN.INI).
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
