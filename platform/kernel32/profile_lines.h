// What of a profile's text its reader and its writer take alike.
#pragma once

#include <string>
#include <string_view>

namespace qv::platform {

// A line's text ends at its first NUL: the name lists are NUL-separated, so
// a name with a NUL in it could never be listed or asked for. The writer
// keeps the whole line; it only matches names as the reader finds them.
template <class Char>
std::basic_string_view<Char> profileLineText(std::basic_string_view<Char> line) {
  return line.substr(0, line.find(Char(0)));
}

// A surrogate without its pair stands as U+FFFD: UTF-8 cannot hold it, and
// one bad character does not cost the file.
inline void replaceLoneSurrogates(std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF, low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      text[i] = 0xFFFD;
    }
  }
}

}  // namespace qv::platform
