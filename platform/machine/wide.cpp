#include "platform/machine/wide.h"

namespace qv::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char16_t kHighFirst = 0xD800, kLowFirst = 0xDC00, kSurrogateEnd = 0xE000;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One code point from the front of `s`, advancing past it.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int more = 0;
  char32_t cp = 0, least = 0;
  if ((c & 0xE0) == 0xC0) {
    more = 1, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3, cp = c & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || !isContinuation(static_cast<unsigned char>(s[i]))) return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  if (cp < least || cp > kMaxCodePoint || (cp >= kHighFirst && cp < kSurrogateEnd)) return kReplacement;
  return cp;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = nextCodePoint(utf8, i);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(kHighFirst + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(kLowFirst + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::optional<std::string> utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= kHighFirst && cp < kLowFirst) {
      if (i + 1 >= utf16.size() || utf16[i + 1] < kLowFirst || utf16[i + 1] >= kSurrogateEnd) return std::nullopt;
      cp = 0x10000 + ((cp - kHighFirst) << 10) + (utf16[++i] - kLowFirst);
    } else if (cp >= kLowFirst && cp < kSurrogateEnd) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace qv::platform
