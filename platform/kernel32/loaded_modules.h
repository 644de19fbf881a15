// What the file calls ask of the module loader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The file at this host path is a shared object loaded in this process
// (compared by file identity, so another name of it counts too).
bool isLoadedModuleFile(const std::string& hostPath);
// The host file a library name resolves to, as LoadLibraryA looks it up.
std::optional<std::string> findModuleFile(std::string_view name);

}  // namespace qv::platform
