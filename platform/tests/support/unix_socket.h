// A test's client end of a Unix socket of the machine (a printer's, a
// relay's), one line at a time.
#pragma once

#include <string>

namespace qv::platform::testing {

// A connection to the socket at `path`; -1 when nobody listens there.
int connectTo(const std::string& path);
// The first line the socket says, without its newline, read a byte at a
// time; what came when it ends or `limitMs` passes with nothing more.
std::string firstLine(int fd, int limitMs);

}  // namespace qv::platform::testing
