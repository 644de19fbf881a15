// The simulated printer's control socket as its clients use it: one line
// out, the printer's answer back ("ok ..." or "error: ...").
#pragma once

#include <optional>
#include <string>

namespace qv::printersim {

// The printer answers at once; a reply longer than this is cut.
inline constexpr size_t kMaxControlReplyBytes = 4096;

// Sends `line` (without its newline) to the control socket at `socketPath`
// and returns all the printer answered; nothing when no printer listens or
// it says nothing for `replyMs` milliseconds.
std::optional<std::string> exchangeControlLine(const std::string& socketPath, const std::string& line, int replyMs);

}  // namespace qv::printersim
