// The machine: one root directory that holds every piece of Windows state.
//
// Layout under the root: drive_c/ (Windows paths map here, looked up without
// regard to case), machine.db, run/. The root is QV_MACHINE, else a folder
// under the user's data directory. Tests point each run at a fresh folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The machine root, created (0700) on first use.
const std::string& machineRoot();

// Replace the machine root for this process (tests). Creates it if needed.
void setMachineRoot(const std::string& root);

// "C:\WINDOWS" and its driver directory, as Windows names them.
inline constexpr std::string_view kWindowsDirectory = "C:\\WINDOWS";
inline constexpr std::string_view kSystemDirectory = "C:\\WINDOWS\\system32";
inline constexpr std::string_view kDriverDirectory = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

// Map a Windows path ("C:\x\y", "c:/x/y") onto the Linux file system. Each
// existing component is matched without regard to case; missing components
// keep the spelling given. A path without a drive letter is taken relative to
// the current directory and returned unchanged (as a Linux path).
// Returns nothing for a drive other than C or a path that climbs out of the root.
std::optional<std::string> toHostPath(std::string_view windowsPath);

}  // namespace qv::platform
