// Free functions the setup engine shares: number and token texts, file and
// drive tests, folder pruning and system error texts. They keep no state.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr DWORD kSystemErrorTextBytes = 16384;

// As StringToDword: "0x1A" 26, "26" 26; hexadecimal keeps its last eight digits.
DWORD StringToNumber(const char* text);
// Appends "%02X" per byte to `out` (which holds `outSize` bytes, NUL
// included); false for missing arguments, a count of 0 or no room.
bool BytesToHex(const BYTE* bytes, DWORD count, char* out, size_t outSize);
// The n-th token (from 0; runs of delimiters count as one) in a zero-filled
// buffer, at most size - 1 characters. False when there are fewer tokens or
// an argument is missing, empty or negative.
bool GetToken(const char* text, const char* delimiters, int n, char* buffer, int size);
// A token of the list, trimmed of blanks and tabs, equals the value without
// regard to case.
bool IsInTokenList(const char* list, const char* value, const char* delimiters);
inline int SameValue(int n) { return n; }
// "VersionNumber" of HKLM "Software\Microsoft\Windows\CurrentVersion" holds "4.90.".
bool IsWindowsMe();
bool FileExists(const char* path);
// 1 removable, 2 fixed, 3 CD-ROM, 4 RAM disk, 5 remote, else 0. The root is
// the path up to its first backslash; none: the program's own path.
int GetDriveKind(const char* path = nullptr);
bool DeleteFileAndEmptyParents(const char* path, bool keepParents);
bool RemoveDirectoryAndEmptyParents(const char* path);
// The system text of the code (CR LF included) cut to the buffer; true.
bool GetSystemErrorText(DWORD code, char* buffer, size_t size = kSystemErrorTextBytes);
// A warning box with the system text of the code, owned by the main
// window and captioned as given; "Error <code>" when the code has no text.
void ShowSystemError(DWORD code, const char* caption);
