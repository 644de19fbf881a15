// The keys under HKEY_LOCAL_MACHINE where the installer keeps the run in
// progress and what it installed.
#pragma once

namespace installer_keys {

constexpr const char* kInstalling = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing";
constexpr const char* kInstalled = "Software\\Quorvin\\Quorvin Printer Installer Program\\Installed";

}  // namespace installer_keys
