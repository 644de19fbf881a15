// Closing a kernel object's handle.
#include "platform/handles.h"

#include "machine/handle_table.h"
#include "platform/lasterror.h"

BOOL CloseHandle(HANDLE object) {
  if (!qv::platform::handles::close(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
