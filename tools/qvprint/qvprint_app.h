// The whole qvprint command, callable in-process (tests) and from main.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace qv::qvprint {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // an image, the core or an output failed
inline constexpr int kExitUsage = 2;   // the command line is wrong

// What qvprint learns of where it runs.
struct RunContext {
  bool showProgress = false;  // standard error is a terminal someone watches
};

// `args` without the program name. Messages go to `err`, the summary to
// `out`, or to `err` too when the command stream goes to standard output.
int runQvprint(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const RunContext& context = {});

}  // namespace qv::qvprint
