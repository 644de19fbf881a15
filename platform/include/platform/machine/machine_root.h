// Where the machine lives on the Linux side: its root folder, and the host
// path a Windows path maps onto. Not a Windows interface: hosts that keep
// records of their own beside the machine's (the dialog host's pictures and
// relays) read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The machine root, created (0700) on first use. A folder that exists is
// taken as it is, never re-moded; the process ends (exit 1) naming the
// folder when others may write in it.
const std::string& machineRoot();

// Map a Windows path ("C:\x\y", "c:/x/y") onto the Linux file system. Each
// existing component is matched without regard to case; missing components
// keep the spelling given. Both separators are accepted. A path without a
// drive letter is a host path and is returned unchanged.
// Returns nothing for a drive other than C or a path whose ".." climbs out of C:.
std::optional<std::string> toHostPath(std::string_view windowsPath);

}  // namespace qv::platform
