// What the engine asks of the running system, in one place: its version
// code, WOW64, Windows Me and the spooler's ports.
#pragma once

namespace qv::setup::system {

// The version code and family of the running Windows (2 ... 18 and 2, 10,
// 15, 17); false when the version cannot be read.
bool osVersion(int& code, int& family);
bool isWow64();
bool isWindowsMe();
bool portExists(const char* name);

}  // namespace qv::setup::system
