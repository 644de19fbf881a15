// The identifier of the calling process, as other processes of the machine
// (and the host's own tools) see it.
#pragma once

#include "platform/types.h"

DWORD GetCurrentProcessId();
