// The machine's ANSI code page, Windows-1252, both ways.
#include "machine/wide_text.h"

#include <algorithm>

namespace qv::platform::ansi {
namespace {

constexpr unsigned char kHighFirst = 0x80, kHighEnd = 0xA0;

// 0x80..0x9F; the undefined bytes map to the control characters of the same value.
constexpr char16_t kHigh[kHighEnd - kHighFirst] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t toWide(unsigned char b) { return b >= kHighFirst && b < kHighEnd ? kHigh[b - kHighFirst] : char16_t{b}; }

char toByte(char16_t c) {
  if (c < kHighFirst || (c >= kHighEnd && c <= 0xFF)) return static_cast<char>(c);
  const char16_t* at = std::find(std::begin(kHigh), std::end(kHigh), c);
  return at == std::end(kHigh) ? '?' : static_cast<char>(kHighFirst + (at - std::begin(kHigh)));
}

}  // namespace

std::u16string widen(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = toWide(static_cast<unsigned char>(text[i]));
  return out;
}

std::string narrow(std::u16string_view text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = toByte(text[i]);
  return out;
}

}  // namespace qv::platform::ansi
