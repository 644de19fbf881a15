// The stand-in programs of the setup tests on the test machine: the medium's
// programs and the browser the shell finds under App Paths.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/machine/test_machine.h"

namespace qv::setup::testing {

// Where the browser stand-in lives and its App Paths key under HKLM.
inline constexpr char kBrowserPath[] = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
inline constexpr char kBrowserAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

// Each {program built in fakesDir, Windows path}, e.g. {"tool", "D:\\data\\tool.exe"}.
void installFakePrograms(qv::platform::ScopedMachine& machine, const std::string& fakesDir,
                         std::initializer_list<std::pair<const char*, const char*>> programs);

// The browser stand-in at kBrowserPath, registered under App Paths.
void installBrowser(qv::platform::ScopedMachine& machine, const std::string& fakesDir);

// Lets a waiting "tool" program end (it polls for its release file).
void releaseTool(qv::platform::ScopedMachine& machine);

}  // namespace qv::setup::testing
