// The machine's counters behind ShellExecuteA's test switch: the code the
// next calls return, and how many calls still return it.
#pragma once

#include <string_view>

namespace qv::platform::shell {

inline constexpr std::string_view kShellExecuteForcedCode = "shell_execute_code";
inline constexpr std::string_view kShellExecuteForcedCalls = "shell_execute_code_calls";

}  // namespace qv::platform::shell
