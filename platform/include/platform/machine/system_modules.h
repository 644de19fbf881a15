// The system's own libraries as the setup program binds them by name:
// LoadLibraryA("SetupAPI.dll") (any case, no folder) gives a built-in module
// whose GetProcAddress finds the platform's functions of that library; no
// file is ever looked for, so a library of that name in the current folder
// or beside the program is never loaded. A test can make a whole library or
// one function missing, as on an older Windows.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace qv::platform::system_modules {

// "kernel32.dll" or "KERNEL32" and so on: whether the name is a built-in library.
bool isBuiltIn(std::string_view fileName);

}  // namespace qv::platform::system_modules
