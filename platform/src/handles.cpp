// The process's table of kernel-object handles.
#include "platform/handles.h"

#include "platform/lasterror.h"

BOOL CloseHandle(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
