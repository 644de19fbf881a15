// Files by Windows path: the C library's fopen for modules that use it, and
// the Windows file calls (CreateFileW also opens named pipes, see pipes.h).
#pragma once

#include <cstdio>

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

// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL for a file (plus
// READONLY when the user cannot write it); INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR path);

// "C:\WINDOWS\system32": the characters copied without the terminator; when
// `size` (characters) is too small, the size needed including the
// terminator and nothing is written.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
