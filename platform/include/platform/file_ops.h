// Deleting, moving and temporary files by Windows path, and the creation
// times FindFirstFileW reports.
#pragma once

#include "platform/files.h"
#include "platform/types.h"

// A shared object loaded in this process cannot be deleted (ERROR_ACCESS_DENIED),
// as on Windows; it can be moved. ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for a folder.
BOOL DeleteFileW(LPCWSTR path);
// Moves a file (not a folder) to a name that does not exist yet
// (ERROR_ALREADY_EXISTS otherwise), also across folders.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// "C:\WINDOWS\Temp\" (created when missing): the characters copied without
// the terminator; when `chars` is too small, the count needed including it.
DWORD GetTempPathW(DWORD chars, LPWSTR buffer);
// `folder` + up to three characters of `prefix` + a hexadecimal number +
// ".tmp" into `out` (MAX_PATH characters). With `unique` 0 a number whose
// file does not exist is chosen and the file is created empty; else the
// name is only formed. Returns the number used, 0 with the last error on
// failure (ERROR_PATH_NOT_FOUND for a missing folder, ERROR_BUFFER_OVERFLOW
// when the name would not fit).
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out);
