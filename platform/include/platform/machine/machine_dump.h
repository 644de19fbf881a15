// Test support: the machine's state as text, for comparing a machine before
// and after a run. One line per registry key and value, per file, folder and
// link of every drive, per spooler row and per pending restart move, sorted,
// so two dumps of equal machines are equal strings.
#pragma once

#include <string>
#include <vector>

namespace qv::platform::testing {

struct DumpOptions {
  // Folders left out with everything below them (Windows paths, any case),
  // such as the temporary folder, where every run leaves its log.
  std::vector<std::string> skipFolders;
};

inline constexpr const char* kTempFolder = "C:\\WINDOWS\\Temp";

std::string dumpMachine(const DumpOptions& options = {});

}  // namespace qv::platform::testing
