// UTF-16 helpers of the platform's own: C-string lengths, case folding of
// Windows names, and little-endian byte forms for the machine's database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace qv::platform::wide {

// The characters of a NUL-terminated string, looking no further than `limit`
// characters; `limit` + 1 means "longer than the limit".
inline size_t boundedLength(LPCWSTR s, size_t limit) {
  size_t n = 0;
  while (n <= limit && s[n] != 0) ++n;
  return n;
}

inline std::u16string_view view(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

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

inline std::vector<uint8_t> toBytes(std::u16string_view s) {
  std::vector<uint8_t> out(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
  }
  return out;
}

inline std::u16string fromBytes(const std::vector<uint8_t>& b) {
  std::u16string out(b.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return out;
}

// ASCII text as UTF-16 (the platform's own constant names).
inline std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace qv::platform::wide
