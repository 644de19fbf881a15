// What of a profile line its reader and its writer look at.
#pragma once

#include <string_view>

namespace qv::platform {

// A line's text ends at its first NUL: the name lists are NUL-separated, so
// a name with a NUL in it could never be listed or asked for. The writer
// keeps the whole line; it only matches names as the reader finds them.
template <class Char>
std::basic_string_view<Char> profileLineText(std::basic_string_view<Char> line) {
  return line.substr(0, line.find(Char(0)));
}

}  // namespace qv::platform
