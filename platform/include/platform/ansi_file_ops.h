// ANSI moves, folder listings, temporary and short names of the setup
// program, and the machine's per-file in-use marks and pending list.
//
// A file marked in use stands for a program or library that is running: it
// cannot be overwritten (CopyFileA), deleted or replaced (ERROR_SHARING_VIOLATION),
// but it can be moved or renamed, and the mark moves with it, as on Windows.
// Moves asked for the next restart go into the machine's pending list, which
// tests read; nothing ever runs them.
#pragma once

#include <string>
#include <vector>

#include "platform/ansi_files.h"
#include "platform/files.h"
#include "platform/types.h"

constexpr DWORD ERROR_SHARING_VIOLATION = 32;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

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

// Without MOVEFILE_DELAY_UNTIL_REBOOT: moves a file or a folder (a link is
// moved as the link). An existing target gives ERROR_ALREADY_EXISTS unless
// MOVEFILE_REPLACE_EXISTING, which replaces a file that is not read-only
// (ERROR_ACCESS_DENIED), not in use (ERROR_SHARING_VIOLATION) and not a
// folder. With it: `existing` must exist; the pair (`target` may be NULL:
// delete) is appended to the pending list and nothing moves now.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);

// As FindFirstFileW, names as Latin-1. A link is listed as itself:
// FILE_ATTRIBUTE_REPARSE_POINT, with FILE_ATTRIBUTE_DIRECTORY when it leads
// to a folder. FindClose closes either kind of search.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA found);

// As GetTempFileNameW (unique 0 creates the empty file); `out` holds MAX_PATH.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);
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

namespace qv::platform::files {

struct PendingMove {
  std::string from;  // absolute Windows path as given
  std::string to;    // empty: delete at the restart
};

}  // namespace qv::platform::files
