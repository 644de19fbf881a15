// The machine: one root directory that holds all Windows state.
//
// Layout under the root: drive_c/ (Windows paths map here, looked up without
// regard to case), machine.db, run/. The root is QV_MACHINE, else a folder
// under the user's data directory. Tests point each run at a fresh folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/machine_root.h"

namespace qv::platform {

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

}  // namespace qv::platform
