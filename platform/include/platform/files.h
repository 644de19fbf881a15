// File access by Windows path, for the modules that open files with the C library.
#pragma once

#include <cstdio>

namespace qv::platform {

// fopen() of a Windows path mapped onto the machine (see machine.h); a path
// without a drive is a host path. Missing parent directories are not created.
std::FILE* openFile(const char* windowsPath, const char* mode);

}  // namespace qv::platform
