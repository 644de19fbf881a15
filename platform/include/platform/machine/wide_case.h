// Case-blind comparison of UTF-16 Windows names (printers, ports, keys).
#pragma once

#include <string>
#include <string_view>

namespace qv::platform::wide {

// Windows compares names without regard to case. We fold ASCII and the
// Latin-1 letters, which covers the names this system uses; other letters
// compare as they are.
inline char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

inline std::u16string folded(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = fold(c);
  return out;
}

inline bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace qv::platform::wide
