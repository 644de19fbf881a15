// The machine's switches behind WNetAddConnection3A.
#pragma once

#include <string_view>

namespace qv::platform::mpr {

// The code every connection answers (0: connected as new) and the calls so far.
inline constexpr std::string_view kConnectionResult = "mpr_connection_result";
inline constexpr std::string_view kConnectionCalls = "mpr_connection_calls";

}  // namespace qv::platform::mpr
