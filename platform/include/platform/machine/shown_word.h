// A word of a person's input as an error message quotes it: control bytes
// and bytes that are not UTF-8 as \xNN, and a long word cut, so that a line
// of binary junk or a runaway line is named in one short line of text.
// Another process's text shown whole on a terminal goes through it too,
// uncut, so that its bytes cannot steer the terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qv::platform {

inline constexpr size_t kMaxShownWord = 40;

inline std::string shownWord(std::string_view word, size_t maxShown = kMaxShownWord) {
  std::string out;
  size_t i = 0;
  for (size_t chars = 0; i < word.size() && chars < maxShown; ++chars) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(word[i + k]); };
    const unsigned char c = at(0);
    const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c & 0xF0) == 0xE0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool text = n != 0 && i + n <= word.size() && c >= 0x20 && c != 0x7F;
    for (size_t k = 1; text && k < n; ++k) text = (at(k) & 0xC0) == 0x80;
    if (text && c == 0xC2) text = at(1) >= 0xA0;  // the C1 controls
    if (text) {
      out.append(word.substr(i, n));
      i += n;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    }
  }
  if (i < word.size()) out += "...";
  return out;
}

}  // namespace qv::platform
