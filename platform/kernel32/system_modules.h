// The built-in system libraries behind LoadLibraryA and GetProcAddress.
#pragma once

#include <string_view>

#include "platform/modules.h"
#include "platform/machine/system_modules.h"

namespace qv::platform::system_modules {

struct BuiltInLibrary;

// The library of that file name ("SetupAPI.dll", "setupapi"), unless it is
// unknown or switched missing.
const BuiltInLibrary* findLibrary(std::string_view fileName);
// The function's address, or NULL when the library lacks it or it is switched missing.
FARPROC findFunction(const BuiltInLibrary* library, const char* name);

// The machine's counters behind CMP_WaitNoPendingInstallEvents: timeouts
// still to answer (negative: for ever) and calls so far.
inline constexpr std::string_view kPendingInstallWaits = "pending_install_waits";
inline constexpr std::string_view kPendingInstallWaitCalls = "pending_install_wait_calls";

}  // namespace qv::platform::system_modules
