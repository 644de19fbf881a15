// Checks a server makes before it opens a file a client named: where the
// file really lies, and whether the client itself may read it.
#pragma once

#include <string_view>

#include "platform/security.h"

namespace qv::platform::files {

// true when `path` names an existing regular file that, with every link and
// ".." resolved, lies inside `folder` (also resolved). Windows paths map onto
// the machine as for CreateFileW.
bool resolvesInside(std::u16string_view path, std::u16string_view folder);

// true when `caller` may read the file at `path` by its owner and mode bits:
// the system may read everything, a user what its owner or world bits allow.
bool callerMayRead(const security::Caller& caller, std::u16string_view path);

}  // namespace qv::platform::files
