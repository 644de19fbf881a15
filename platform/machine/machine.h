// The machine: one root directory that holds all Windows state.
//
// Layout under the root: drive_c/ (Windows paths map here, looked up without
// regard to case), machine.db, run/. The root is QV_MACHINE, else a folder
// under the user's data directory. Tests point each run at a fresh folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The machine root, created (0700) on first use. A folder that exists is
// taken as it is, never re-moded; the process ends (exit 1) naming the
// folder when others may write in it.
const std::string& machineRoot();

// Replace the machine root for this process (tests). Creates it if needed;
// one that exists is taken as it is.
// References returned earlier by machineRoot() stay valid.
void setMachineRoot(const std::string& root);

// The root set so far, without choosing or creating one (tests restore it).
std::optional<std::string> machineRootIfChosen();
// The same as a reference that stays valid, or null; cheap enough for every
// reading of the clock.
const std::string* chosenMachineRoot();

// "C:\WINDOWS" and its driver directory, as Windows names them.
inline constexpr std::string_view kWindowsDirectory = "C:\\WINDOWS";
inline constexpr std::string_view kSystemDirectory = "C:\\WINDOWS\\system32";
inline constexpr std::string_view kDriverDirectory = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";

// Map a Windows path ("C:\x\y", "c:/x/y") onto the Linux file system. Each
// existing component is matched without regard to case; missing components
// keep the spelling given. Both separators are accepted. A path without a
// drive letter is a host path and is returned unchanged.
// Returns nothing for a drive other than C or a path whose ".." climbs out of C:.
std::optional<std::string> toHostPath(std::string_view windowsPath);

}  // namespace qv::platform
