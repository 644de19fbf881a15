// Private profile (INI file) writes with the Windows rules: a key written
// again is replaced in place, a new key goes at the end of its section, a
// new section at the end of the file, a null value removes the key, a null
// key the section, and a section written with an empty list stays, empty.
#pragma once

#include "platform/types.h"

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// `lines` is "key=value" strings, each NUL-terminated, ending with one more NUL.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);
