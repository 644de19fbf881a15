// Handles of kernel objects: pipes, files, mutexes. Each handle is one
// entry of the process's handle table, so a handle closed twice, or one that
// never was, is refused instead of reaching a freed object.
#pragma once

#include "platform/types.h"

// FALSE with ERROR_INVALID_HANDLE for NULL, INVALID_HANDLE_VALUE or a
// handle that is not open.
BOOL CloseHandle(HANDLE object);
