// The ANSI (8-bit) file, folder and drive calls of the setup program. Texts
// are taken byte for byte as Latin-1 and become UTF-8 only at the Linux file
// system. A path without a drive is taken from the current directory, as on
// Windows; drives beyond C: exist once added (addDrive), each with its kind.
#pragma once

#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/types.h"

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_DIRECTORY = 267;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// As CreateFileW; CREATE_NEW on an existing file gives ERROR_FILE_EXISTS (80).
HANDLE CreateFileA(LPCSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
// A link is deleted as itself; a file in use gives ERROR_SHARING_VIOLATION
// (ansi_file_ops.h).
BOOL DeleteFileA(LPCSTR path);
// ERROR_ALREADY_EXISTS for an existing folder or file, ERROR_PATH_NOT_FOUND
// when the parent is missing.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY while it holds anything; a drive root is never
// removed. A link to a folder is removed as the link.
BOOL RemoveDirectoryA(LPCSTR path);
// Of what a link leads to, plus FILE_ATTRIBUTE_REPARSE_POINT for the link.
DWORD GetFileAttributesA(LPCSTR path);
// Only FILE_ATTRIBUTE_READONLY changes anything (the owner's write bit); a
// link is left as it is, and so is what it leads to.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
// ERROR_FILE_NOT_FOUND for a missing source (ERROR_PATH_NOT_FOUND when its
// folder is missing too), ERROR_PATH_NOT_FOUND for a missing destination
// folder, ERROR_ACCESS_DENIED for a read-only destination or a folder,
// ERROR_SHARING_VIOLATION for one in use. A link at the destination is
// replaced by the copy.
BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists);

// Characters copied without the terminator; when `size` is too small, the
// size needed including the terminator and nothing written.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
// The machine's temporary folder, with its trailing backslash; made on first use.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The folder must exist; the process's current directory starts at "C:\".
BOOL SetCurrentDirectoryA(LPCSTR path);
// With a null module, the program's Windows path (setProgramPath); the
// characters copied, cut to size - 1 with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// "X:\" of an added drive gives its kind, C: DRIVE_FIXED; a root that is
// not a drive DRIVE_NO_ROOT_DIR. Null: the current directory's drive.
UINT GetDriveTypeA(LPCSTR rootPath);
