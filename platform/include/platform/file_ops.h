// Deleting, copying, moving and temporary files and folders by Windows path,
// and the creation times FindFirstFileW reports.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/types.h"

// A shared object loaded in this process cannot be deleted (ERROR_ACCESS_DENIED),
// as on Windows; it can be moved. ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for a folder or a read-only file, ERROR_SHARING_VIOLATION
// for a file in use (below). A link is deleted as itself.
BOOL DeleteFileW(LPCWSTR path);
BOOL DeleteFileA(LPCSTR path);
// MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED): to a name that does
// not exist yet (ERROR_ALREADY_EXISTS otherwise), also across folders.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// "C:\WINDOWS\Temp\" (created when missing): the characters copied without
// the terminator; when `chars` is too small, the count needed including it.
DWORD GetTempPathW(DWORD chars, LPWSTR buffer);
// The machine's temporary folder, with its trailing backslash; made on first use.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// `folder` + up to three characters of `prefix` + a hexadecimal number +
// ".tmp" into `out` (MAX_PATH characters). With `unique` 0 a number whose
// file does not exist is chosen and the file is created empty; else the
// name is only formed. Returns the number used, 0 with the last error on
// failure (ERROR_PATH_NOT_FOUND for a missing folder, ERROR_BUFFER_OVERFLOW
// when the name would not fit).
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);

// Folders and copies, and the setup program's ANSI move and temporary-name calls.
//
// A file marked in use (a test switch) stands for a program or library that is running: it
// cannot be overwritten (CopyFileW), deleted or replaced (ERROR_SHARING_VIOLATION),
// but it can be moved or renamed, and the mark moves with it, as on Windows.
// Moves asked for the next restart go into the machine's pending list, which
// tests read; nothing ever runs them.

// ERROR_ALREADY_EXISTS for an existing folder or file, ERROR_PATH_NOT_FOUND
// when the parent is missing.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY while it holds anything; a drive root is never
// removed. A link to a folder is removed as the link.
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL RemoveDirectoryA(LPCSTR path);
// ERROR_FILE_NOT_FOUND for a missing source (ERROR_PATH_NOT_FOUND when its
// folder is missing too), ERROR_PATH_NOT_FOUND for a missing destination
// folder, ERROR_ACCESS_DENIED for a read-only destination or a folder,
// ERROR_SHARING_VIOLATION for one in use. A link at the destination is
// replaced by the copy.
BOOL CopyFileW(LPCWSTR source, LPCWSTR destination, BOOL failIfExists);
BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists);

constexpr DWORD ERROR_SHARING_VIOLATION = 32;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

// Without MOVEFILE_DELAY_UNTIL_REBOOT: moves a file or a folder (a link is
// moved as the link). An existing target gives ERROR_ALREADY_EXISTS unless
// MOVEFILE_REPLACE_EXISTING, which replaces a file that is not read-only
// (ERROR_ACCESS_DENIED), not in use (ERROR_SHARING_VIOLATION) and not a
// folder. MOVEFILE_COPY_ALLOWED copies a file across volumes and removes
// the original. With MOVEFILE_DELAY_UNTIL_REBOOT: `existing` must exist; the
// pair (`target` NULL or empty: delete) is appended to the pending list and
// nothing moves now.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);

// As GetTempFileNameW (unique 0 creates the empty file); `out` holds MAX_PATH.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);

namespace qv::platform::files {

struct PendingMove {
  std::string from;  // absolute Windows path as given, in UTF-8
  std::string to;    // likewise; empty: delete at the restart
};

}  // namespace qv::platform::files
