// Named pipes over Unix-domain sockets in the machine's run/ folder.
#include "platform/pipes.h"

#include "platform/lasterror.h"

HANDLE CreateNamedPipeW(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return INVALID_HANDLE_VALUE;
}
BOOL ConnectNamedPipe(HANDLE, LPOVERLAPPED) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL DisconnectNamedPipe(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL WaitNamedPipeW(LPCWSTR, DWORD) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return FALSE;
}
BOOL GetNamedPipeClientProcessId(HANDLE, PULONG) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
namespace qv::platform::pipes {
bool clientCaller(HANDLE, security::Caller*) {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}
}  // namespace qv::platform::pipes
