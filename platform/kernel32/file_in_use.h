// The in-use marks of the machine's files, by host path (see ansi_file_ops.h).
#pragma once

#include <string>

namespace qv::platform::files {

bool isInUseHost(const std::string& hostPath);
// Moves the mark along with a moved file; an empty target drops it.
void moveInUseMark(const std::string& fromHost, const std::string& toHost);

}  // namespace qv::platform::files
