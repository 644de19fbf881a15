// Text helpers of the engine: upper-casing, case-blind search, trimming and
// bounded copies into fixed buffers; case folding is the platform's.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/locale_info.h"
#include "platform/machine/ascii.h"

namespace qv::setup::text {

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
using platform::ascii::equalsIgnoreCase;
using platform::ascii::lower;

inline std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

inline std::string_view trim(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}
inline std::string_view trimBlanks(std::string_view s) { return trim(s, " \t"); }

inline bool empty(const char* s) { return !s || !*s; }

inline std::string withoutTrailingBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// Length of a NUL-terminated text, looking at no more than `max` bytes.
inline size_t boundedLength(const char* s, size_t max) {
  const void* nul = std::memchr(s, '\0', max);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : max;
}

// The text in the western code page as a wide text for the system's W
// calls; empty when it cannot be converted.
inline std::u16string toWide(const char* s) {
  const int n = MultiByteToWideChar(kCodePageWestern, 0, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string wide(static_cast<size_t>(n), u'\0');
  if (MultiByteToWideChar(kCodePageWestern, 0, s, -1, wide.data(), n) != n) return {};
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

// Copies at most size - 1 characters and a NUL; nothing for size 0.
inline void copyTruncated(char* out, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Every occurrence of `from` replaced by `to`, scanning left to right; the
// replacement is not searched again.
inline std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Position of `needle` in `hay` compared without regard to case.
inline size_t findIgnoreCase(std::string_view hay, std::string_view needle, size_t from = 0) {
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (equalsIgnoreCase(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

}  // namespace qv::setup::text
