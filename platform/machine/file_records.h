// What the machine's database records about its files, by host path: the
// in-use marks, the creation times set by tests, and the moves pending for
// the next restart. Only files under the machine root have records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"

namespace qv::platform::files {

bool isInUseHost(const std::string& hostPath);
// false when the machine cannot be written.
bool markInUseHost(const std::string& hostPath, bool inUse);
// Moves the mark along with a moved file; an empty target drops it.
void moveInUseMark(const std::string& fromHost, const std::string& toHost);

// The recorded times of the files directly in a host folder, by file name.
std::map<std::string, FILETIME> recordedCreationTimes(const std::string& hostFolder);
// false for a file off the machine or when the machine cannot be written.
bool recordCreationTime(const std::string& hostPath, FILETIME created);
// Moves or drops a file's record along with the file.
void moveCreationTime(const std::string& fromHost, const std::string& toHost);

// Appends a move (Windows paths as given; an empty target deletes) to the
// pending list; the store's error code, ERROR_SUCCESS when recorded.
DWORD schedulePendingMove(const std::string& from, const std::string& to);

}  // namespace qv::platform::files
