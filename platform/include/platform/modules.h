// Modules and their resources.
//
// A resource container (written by tools/rescomp, format in
// platform/resource_container.h) is a file of our own format; a library
// loaded as a data file is such a container. Type and resource names are
// compared without regard to case; "#101" (and "#0101") name the numeric id
// 101, as does MAKEINTRESOURCEA(101); "101" without '#' is a name.
#pragma once

#include <string>

#include "platform/types.h"

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;

using INT_PTR = intptr_t;
using FARPROC = INT_PTR (*)();

// Path is a Windows or host path. With LOAD_LIBRARY_AS_DATAFILE the file is
// read as a resource container and nothing in it runs: a missing file gives
// NULL and ERROR_MOD_NOT_FOUND, a file that is not a sound container NULL and
// ERROR_BAD_FORMAT. Without it, "name.dll" (or "name") is the shared object
// "name.so" in the driver module folder (qv::platform::driverModuleFolder),
// else in the machine's driver directory (kDriverDirectory); a path names its own file, "dir\name.dll" being
// "dir/name.so". The names of the system's own libraries (kernel32.dll,
// winspool.drv ...) never resolve to a file: NULL, ERROR_MOD_NOT_FOUND.
// `reserved` must be NULL.
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
// With a null module, the program's Windows path (qv::platform::drives::
// setProgramPath, files.h); the characters copied, cut to size - 1 with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
HMODULE LoadLibraryA(LPCSTR path);
// The program's own module (name null): its resources are the container the
// program exports ("qvProgramResourceContainer", as a program built with
// qv_embed_resources does), none when it exports none. Other names are not
// looked up: null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
// The same for a UTF-16 name; one that no file name can hold (an unpaired
// surrogate) gives NULL and ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryW(LPCWSTR path);
// The address of a function the module itself exports (not one it merely
// imports from a library of its own): NULL and ERROR_PROC_NOT_FOUND for a
// name it does not export, an ordinal (our modules export by name only) or
// a module loaded as a data file; NULL and ERROR_INVALID_HANDLE for a NULL,
// freed or foreign module.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// FreeLibrary(NULL) or of a freed module: FALSE, ERROR_INVALID_HANDLE, nothing else.
BOOL FreeLibrary(HMODULE module);
// NULL with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND;
// ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's bytes, valid until FreeLibrary of its module.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// String `id` of the module's string table (resource type 6, RT_STRING:
// block id / 16 + 1 holds sixteen strings, each a 16-bit length and that many
// UTF-16 characters). Copies at most maxChars − 1 characters and a
// terminator and returns the characters copied; maxChars 0 stores a pointer
// to the read-only string (not terminated) into the buffer and returns its
// length. 0 with ERROR_RESOURCE_NAME_NOT_FOUND (or the module's error) when
// there is no such string; a NULL module is the process's own, which has none.
INT LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, INT maxChars);

// MAKEINTRESOURCE: a resource id passed where a name is expected.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }
inline LPCSTR const RT_STRING = MAKEINTRESOURCEA(6);

namespace qv::platform {

// Where every program finds the driver modules by their bare names:
// $QV_DRIVER_DIR when set, else the folder the platform library lies in
// (the build tree's drivers/, or the install folder beside the deliverables).
std::string driverModuleFolder();
// Why the calling thread's last LoadLibrary failed, for a person: the file
// with the folders searched, or the loader's own reason. Empty when the
// last load worked or failed only on its arguments.
std::string lastModuleLoadFailure();
// That reason with the code's text: "qvkdui.so is not in A, B (error 126:
// The module cannot be found.)"; the code's text alone without a reason.
std::string moduleLoadError(DWORD code);

}  // namespace qv::platform

