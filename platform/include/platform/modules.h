// Modules and their resources.
//
// A resource container (written by tools/rescomp) is a file of our own format;
// a library loaded as a data file is such a container. Resource names and
// type names are compared without regard to case; "#101" names resource 101.
#pragma once

#include "platform/types.h"

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;

// Path is a Windows or host path. With LOAD_LIBRARY_AS_DATAFILE the file is
// read as a resource container and nothing in it runs.
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(LPCSTR path);
BOOL FreeLibrary(HMODULE module);  // FreeLibrary(NULL) fails harmlessly
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
