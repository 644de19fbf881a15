// Files by Windows path: the C library's fopen for modules that use it, and
// the Windows file calls (CreateFileW also opens named pipes, see pipes.h).
#pragma once

#include <cstdio>

#include "platform/lasterror.h"
#include "platform/security.h"
#include "platform/types.h"

namespace qv::platform {

// fopen() of a Windows path mapped onto the machine (see machine.h); a path
// without a drive is a host path. Missing parent directories are not created.
std::FILE* openFile(const char* windowsPath, const char* mode);

}  // namespace qv::platform

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// Asynchronous I/O is not offered: every call that takes one wants NULL.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

// A file of the machine, or a named pipe ("\\.\pipe\name", see pipes.h).
// Access GENERIC_READ and/or GENERIC_WRITE; sharing and other flags are
// accepted and not enforced, except FILE_FLAG_OVERLAPPED (refused).
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED or, for pipes, the
// errors listed in pipes.h.
HANDLE CreateFileW(LPCWSTR name, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);

// Reads up to `toRead` bytes; on a pipe it returns what has arrived (at
// least one byte) and FALSE with ERROR_BROKEN_PIPE once the other end has
// closed. *read (required) gets the count; at the end of a file TRUE and 0.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all bytes or fails (on a pipe whose other end is gone:
// ERROR_NO_DATA). *written (required) gets the count written.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);

// Lists a folder's entries matching the last component of `pattern` ('*'
// and '?' wildcards, without regard to case), in order of their names
// compared without regard to case, so that "first found" is the same on
// every machine. "." and ".." are not listed. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the
// folder is missing. FindNextFileW: FALSE with ERROR_NO_MORE_FILES at the end.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW found);
BOOL FindClose(HANDLE find);
// As FindFirstFileW, names in the ANSI code page. A link is listed as itself:
// FILE_ATTRIBUTE_REPARSE_POINT, with FILE_ATTRIBUTE_DIRECTORY when it leads
// to a folder. FindClose closes either kind of search.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA found);

// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL for a file (plus
// READONLY when the owner's write bit is clear), of what a link leads to,
// plus FILE_ATTRIBUTE_REPARSE_POINT for the link; INVALID_FILE_ATTRIBUTES
// with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetFileAttributesA(LPCSTR path);
// Only FILE_ATTRIBUTE_READONLY changes anything (the owner's write bit); a
// link is left as it is, and so is what it leads to.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// "C:\WINDOWS\system32": the characters copied without the terminator; when
// `size` (characters) is too small, the size needed including the
// terminator and nothing is written.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// The ANSI (8-bit) file, folder and drive calls of the setup program. Texts
// are in the ANSI code page (Windows-1252) and become UTF-8 only at the Linux
// file system. A path without a drive is taken from the current directory, as on
// Windows; drives beyond C: exist once added (addDrive), each with its kind.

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

// Characters copied without the terminator; when `size` is too small, the
// size needed including the terminator and nothing written.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The folder must exist; the process's current directory starts at "C:\".
BOOL SetCurrentDirectoryA(LPCSTR path);
// "X:\" of an added drive gives its kind, C: DRIVE_FIXED; a root that is
// not a drive DRIVE_NO_ROOT_DIR. Null: the current directory's drive.
UINT GetDriveTypeA(LPCSTR rootPath);
// The machine keeps no 8.3 names, so the short form of an existing path is
// its absolute long form. Characters copied without the terminator; when
// `size` is too small, the size needed including it and nothing written.
// 0 with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing path.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
// The absolute form of a path, relative ones taken from the current
// directory and drive, "." and ".." resolved by name (never above the
// root); nothing need exist. A UNC name comes back as given. Characters
// copied without the terminator; when `size` is too small, the size needed
// including it and nothing written. `filePart`, when given, points at the
// last name in `buffer`, or is null when the path ends in a separator.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart);

namespace qv::platform::drives {

// Test switches. addDrive makes the drive's folder under the machine root
// and records its kind there, so every process of the machine sees it.
bool addDrive(char letter, UINT kind);
// The Windows path GetModuleFileNameA reports for the program ("D:\Setup.exe").
void setProgramPath(const char* windowsPath);

}  // namespace qv::platform::drives
