// The machine the setup tests start from, and small readers of its state.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/machine/test_machine.h"
#include "platform/types.h"

namespace qv::setup::testing {

// A host file whole ("" when it cannot be read).
std::string readHost(const std::string& path);

// A value under HKEY_LOCAL_MACHINE: text or "(missing)"; number or 0xDEADBEEF.
std::string registryText(const std::string& key, const char* value);
DWORD registryNumber(const std::string& key, const char* value);

// Windows XP with German as the system language, the clock stopped at
// 14:03:59 on 14 March 2026, a CD-ROM drive D:, the given ports and Program
// Files recorded.
void prepareBaseMachine(const std::vector<const char16_t*>& ports);

// A machine that has printed before: COM1: and LPT1:, and another maker's
// printer (kOtherPrinter, its driver of the same name) on LPT1:, with its
// line under HKCU's Devices key; also a WIN.INI.
inline constexpr const char* kOtherPrinter = "Office Laser";
void addOtherPrinter(qv::platform::ScopedMachine& machine);

// The base machine's languages for the processes this one starts from now
// on: a program's locale comes from its environment, not from this process.
void shareBaseLocaleWithChildren();

// Every file of the medium folder into D:, as the disc would hold it.
void copyMedium(qv::platform::ScopedMachine& machine, const std::string& mediumDir);

// The helper libraries' stand-ins built in fakesDir, as D:\data\<name>.dll.
void installFakeLibraries(qv::platform::ScopedMachine& machine, const std::string& fakesDir,
                          const std::vector<const char*>& names);

// What the system has before any install and an uninstall leaves: the
// driver files folder and the root of our printers' stores, which a driver
// of ours makes once it has had a printer.
void addSystemLeftovers(qv::platform::ScopedMachine& machine);

// The machine as an uninstall must leave it: all of it but the temporary folder.
std::string dumpWithoutTemp();
// The lines of one dump missing from the other ("- " for a's, "+ " for b's);
// empty when the two agree.
std::string dumpDifference(const std::string& a, const std::string& b);

}  // namespace qv::setup::testing
