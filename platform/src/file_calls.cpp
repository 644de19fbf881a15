// The Windows file calls over the machine's drive.
#include "platform/files.h"

#include "platform/lasterror.h"

HANDLE CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}
BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD read, LPOVERLAPPED) {
  if (read) *read = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
HANDLE FindFirstFileW(LPCWSTR, LPWIN32_FIND_DATAW) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}
BOOL FindNextFileW(HANDLE, LPWIN32_FIND_DATAW) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL FindClose(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
DWORD GetFileAttributesW(LPCWSTR) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_FILE_ATTRIBUTES;
}
UINT GetSystemDirectoryW(LPWSTR, UINT) { return 0; }
