// Creation times set for files of the machine, kept in its database by host path.
#pragma once

#include <map>
#include <string>

#include "platform/files.h"

namespace qv::platform::files {

// The recorded times of the files directly in a host folder, by file name.
std::map<std::string, FILETIME> recordedCreationTimes(const std::string& hostFolder);
// Moves or drops a file's record along with the file.
void moveCreationTime(const std::string& fromHost, const std::string& toHost);

}  // namespace qv::platform::files
