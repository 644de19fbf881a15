// UTF-16 helpers of the platform's own: C-string lengths, case folding of
// Windows names, little-endian byte forms for the machine's database, and
// the ANSI texts of the A calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "platform/machine/wide_case.h"

namespace qv::platform::wide {

// The characters of a NUL-terminated string, looking no further than `limit`
// characters; `limit` + 1 means "longer than the limit".
inline size_t boundedLength(LPCWSTR s, size_t limit) {
  size_t n = 0;
  while (n <= limit && s[n] != 0) ++n;
  return n;
}

inline std::u16string_view view(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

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

namespace qv::platform::ansi {

// The ANSI texts of every A call are in the machine's ANSI code page,
// Windows-1252: 0x80..0x9F hold the euro, quotes, dashes and more; the five
// bytes it leaves undefined stand for the control characters of their value.
std::u16string widen(std::string_view text);
// Characters the code page lacks become '?'.
std::string narrow(std::u16string_view text);

}  // namespace qv::platform::ansi
