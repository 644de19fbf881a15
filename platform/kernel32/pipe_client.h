// The client end of a named pipe, opened by CreateFileW.
#pragma once

#include "platform/types.h"

namespace qv::platform::pipes {

// True for "\\.\pipe\..." (any case), which CreateFileW hands here.
bool isPipeName(LPCWSTR name);
// INVALID_HANDLE_VALUE with the last error set on failure.
HANDLE openClient(LPCWSTR name, DWORD desiredAccess);

}  // namespace qv::platform::pipes
