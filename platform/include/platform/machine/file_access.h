// How a server opens a file a client named: where the file really lies, and
// whether the client itself may read it.
#pragma once

#include <string_view>

#include "platform/security.h"
#include "platform/types.h"

namespace qv::platform::files {

// Opens the file at `path` for reading, once, for a server acting for
// `caller`: it must lie inside `folder`, reached from there one name at a
// time without following any link, be a regular file that belongs to this
// process's user or the system, and be readable by `caller` by its owner
// and mode bits (the system reads everything); all checked on the file
// opened. The handle reads with ReadFile and closes with CloseHandle.
// INVALID_HANDLE_VALUE otherwise: ERROR_ACCESS_DENIED for a file outside
// the folder, behind a link, of another owner or not the caller's to read;
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing one.
HANDLE openInsideFor(const security::Caller& caller, std::u16string_view path, std::u16string_view folder);

}  // namespace qv::platform::files
