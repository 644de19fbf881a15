// A script's snapshot of the machine at a step: what the spooler holds and
// the values of one registry key, for a test to read beside the step's
// window tree while the program still runs.
#pragma once

#include <string>

namespace qv::platform::dialogs {

// Writes "snapshot-NNN.txt" (NNN the number) into the folder: a line
// "after step-SSS" (the last step recorded), then one line a port
// ("port NAME"), a printer ("printer NAME port=PORT driver=DRIVER
// share=SHARE attributes=0xHEX") and a value of the key under
// HKEY_LOCAL_MACHINE ("value NAME = "TEXT"" or "value NAME = NUMBER"; other
// types in hex); an empty key leaves the registry out, a missing one adds
// the line "no key". False with *why when the file cannot be written.
bool writeSnapshot(const std::string& folder, unsigned number, unsigned step, const std::string& hklmKey,
                   std::string* why);

}  // namespace qv::platform::dialogs
