// What the file calls and the resource calls of user32 ask of the module loader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace qv::platform {

// The file at this host path is a shared object loaded in this process
// (compared by file identity, so another name of it counts too).
bool isLoadedModuleFile(const std::string& hostPath);
// The host file a library name resolves to, as LoadLibraryA looks it up.
std::optional<std::string> findModuleFile(std::string_view name);
// String `id` of a module's string table as UTF-16LE bytes, viewed in place
// (valid while the module stays loaded). Nothing, with the last error set,
// for a null or unknown module, one without resources or a missing string.
std::optional<std::span<const uint8_t>> moduleString(HMODULE module, UINT id);
// The resource whose data (as LoadResource gave it) starts at `data`: its
// size and numeric name (0 for a text name), in `module` or, when that is
// null, in any loaded module. False when no resource starts there.
bool resourceAt(HMODULE module, const void* data, size_t* size, WORD* id);

}  // namespace qv::platform
