// MultiByteToWideChar over the machine's one ANSI code page, Windows-1252.
#include "kernel32/code_pages.h"

#include <cstring>
#include <string>

#include "platform/lasterror.h"
#include "platform/locale_info.h"

namespace {

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined map to the
// control characters of the same value, as the system's table does.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t from1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t{b}; }

INT fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

namespace qv::platform::ansi {

std::u16string widenAcp(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = from1252(static_cast<unsigned char>(text[i]));
  return out;
}

}  // namespace qv::platform::ansi

INT MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, INT bytes, LPWSTR out, INT chars) {
  if (codePage != CP_ACP && codePage != kCodePageWestern) return fail(ERROR_INVALID_PARAMETER);
  if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) return fail(ERROR_INVALID_FLAGS);
  if (!text || bytes == 0 || bytes < -1 || chars < 0 || (chars > 0 && !out)) return fail(ERROR_INVALID_PARAMETER);
  // Every byte is one character in this code page.
  const size_t count = bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes);
  if (count > static_cast<size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
  if (chars == 0) return static_cast<INT>(count);
  if (count > static_cast<size_t>(chars)) return fail(ERROR_INSUFFICIENT_BUFFER);
  const std::u16string wide = qv::platform::ansi::widenAcp(std::string_view(text, count));
  wide.copy(out, count);
  return static_cast<INT>(count);
}
